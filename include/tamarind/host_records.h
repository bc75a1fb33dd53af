// The host interface of the tamarind-odbc plug-in: every record the host and the plug-in
// exchange with a fixed byte layout, and the 48 exported functions.
//
// Layout rules: records are packed (no alignment gaps; 16-bit fields may sit at odd
// offsets), integers are little-endian, 16-bit fields are signed unless marked unsigned, and
// pointers are 32 bits wide. The offsets are part of the interface and are asserted below on
// every 32-bit build; a native 64-bit build of pure code may include this header, but its
// records do not match the host's.
//
// Calling convention: every export is stdcall (the callee removes its arguments) and is
// exported by its undecorated name. Each argument takes one 32-bit stack slot; a 16-bit
// argument arrives in the low half of its slot. Arguments that an export ignores are still
// part of its signature, typed HostSlot.
//
// Ownership: the host owns every record it passes in and the handles it receives
// (Connection, DataFile), which go back to the matching log-off, close and free exports.
// Everything the plug-in allocates for the host is released by the matching Free export.
#ifndef TAMARIND_HOST_RECORDS_H_
#define TAMARIND_HOST_RECORDS_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_MSC_VER)
#define TAMARIND_STDCALL __stdcall
#elif defined(__i386__)
#define TAMARIND_STDCALL __attribute__((stdcall))
#else
#define TAMARIND_STDCALL
#endif

#if defined(_WIN32)
#define TAMARIND_EXPORT
#else
#define TAMARIND_EXPORT __attribute__((visibility("default")))
#endif

#define TAMARIND_PACKED __attribute__((packed))

namespace tamarind {

// The 32-bit result of every export (see PhysResultCode for the values).
typedef int32_t PhysResult;

// One 32-bit argument slot that the export ignores.
typedef uint32_t HostSlot;

// Handles the host receives and gives back; their contents are the plug-in's own.
struct Connection;
struct DataFile;

// ---------------------------------------------------------------------------------------
// Log-on

// The host's log-on record, passed by address.
struct TAMARIND_PACKED LogOnInfo {
  char serverName[255];      // read only when dataSourceName is empty
  char dataSourceName[255];  // rewritten after a driver connect
  char databaseName[255];    // rewritten after a driver connect
  char userId[255];          // rewritten after a driver connect
  int16_t reserved1020;      // not touched
  int16_t word1022;          // set to 0 by every log-on that does not borrow a connection
  int16_t word1024;          // set to 0 at the same moment
};

// Filled by SQLFetchConnectInfo. The ODBC handles are given as plain pointers so that the
// host need not include the ODBC headers.
struct TAMARIND_PACKED DialectInfo {
  char identifierQuote;  // first character of the identifier quote, 0 when none
  int16_t dialectCode;   // 1: driver family 0; 2: family 1 or 4; 0: family 2
};

struct TAMARIND_PACKED ConnectInfo {
  void* henv;         // null for a borrowed connection
  void* hdbc;
  Connection* connection;
  uint8_t reserved12[16];  // not touched
  DialectInfo* dialectInfo;  // supplied by the host, or null
};

// ---------------------------------------------------------------------------------------
// Host options

struct TAMARIND_PACKED HostOptions {
  int16_t timestampAsText;         // nonzero: TIMESTAMP columns become 23-character texts
  int16_t countEstimateEnabled;    // nonzero: run the record-count estimate
  uint16_t countWarningThreshold;  // ask the user only above this count
};

// The host record that the open exports and the query export receive as their second
// argument. Only the pointer at byte 1026 is read.
struct TAMARIND_PACKED HostOptionsHolder {
  uint8_t hostData[1026];
  HostOptions* hostOptions;  // null when the host has none
};

// ---------------------------------------------------------------------------------------
// Table name list

struct TAMARIND_PACKED TableListOptions {
  int16_t listTables;
  int16_t listViews;
  int16_t listSystemTables;
  int16_t listSynonyms;
  int16_t listProcedures;  // cleared by the plug-in when the source offers no procedures
  int16_t unused10;
  char tableNamePattern[129];  // ODBC search pattern; empty means all
  char ownerPattern[129];      // ODBC search pattern; empty means all
  int16_t showOptionsDialog;   // nonzero: show FETCH_OPTIONS_DLG first
  int16_t hostWord272;         // not used by the plug-in
  int16_t hostWord274;         // not used by the plug-in
};

// Kinds of a data file: written into the host's kind array by the table list and given back
// when the host opens the name; any kind but a procedure is opened as a table.
enum : int16_t { kFileKindTable = 1, kFileKindProcedure = 2 };

// ---------------------------------------------------------------------------------------
// Field and index information

// Host field type codes.
enum HostFieldType : int16_t {
  kHostSignedByte = 0,
  kHostUnsignedByte = 1,
  kHostInteger16 = 2,
  kHostInteger32 = 4,
  kHostNumber = 6,    // double holding the value times 100
  kHostCurrency = 7,  // double holding the value times 100
  kHostBoolean = 8,   // 16-bit integer holding a one-byte value
  kHostDate = 9,      // signed 32-bit day number, -1 for none
  kHostString = 11,   // NUL-terminated text
  kHostShortString = 12,  // NUL-terminated text of at most 79 characters
  kHostMemo = 13,     // 10-byte MemoRef to long text
  kHostBlob = 14,     // 10-byte MemoRef to long binary data (a picture)
};

struct TAMARIND_PACKED FieldDescriptor {
  char* name;           // owned copy of the column name
  int16_t hostType;     // HostFieldType
  int16_t hostLength;   // bytes the value takes in the host's record
  int32_t word8;        // written as 0
  int16_t word12;       // written as 0
  int16_t word14;       // written as 1
  int16_t sqlType;      // ODBC SQL data type
  int16_t columnOffset;  // sum of columnSize of the fields before this one
  int16_t columnSize;
  int16_t scale;
  int16_t inRecurringRecord;  // host: nonzero when read into the recurring record
  int16_t recurringOffset;    // host: where the value goes in the recurring record
  int16_t inFlatRecord;       // host: nonzero when read into the flat record
  int16_t flatOffset;         // host: where the value goes in the flat record
};

struct TAMARIND_PACKED DataFileInfo {
  int16_t fileKind;          // kFileKindProcedure = stored procedure
  char* tableAlias;          // owned: the bare name passed through SanitizeIdentifier
  int16_t columnSizeTotal;
  uint16_t fieldCount;
  FieldDescriptor* fields;   // owned array of fieldCount entries
  int16_t hostWord14;
  uint16_t recurringFieldCount;  // host (a procedure's row count after describing it)
  int16_t hostWord18;
  uint16_t flatFieldCount;       // host
};

struct TAMARIND_PACKED IndexDescriptor {
  int16_t word0;            // 0
  int16_t keyFieldCount;    // 1
  int16_t* keyFields;       // owned: 0-based positions in DataFileInfo::fields
  int32_t word8;            // 0
  int16_t word12;           // 0
  int16_t word14;           // 0
  int16_t word16;           // 1
  int16_t word18;           // 1
  int32_t word20;           // 0
  int32_t word24;           // 0
  int16_t word28;           // 1
  int16_t word30;           // 1
};

// Allocated by the plug-in as a block of kIndexInfoBlockSize bytes; the plug-in fills the
// first six bytes, the host the next six.
struct TAMARIND_PACKED IndexInfo {
  uint16_t indexCount;
  IndexDescriptor* indexes;  // owned array, null while there is none
  uint16_t chosenIndex;      // host: index number used in lookup mode
  int16_t useSecondChoice;   // host: nonzero selects secondIndex instead of chosenIndex
  uint16_t secondIndex;      // host
};
constexpr size_t kIndexInfoBlockSize = 520;

// ---------------------------------------------------------------------------------------
// Stored-procedure parameters

struct TAMARIND_PACKED ProcParam {
  int32_t errorFlag;    // 1 when making the element ran out of memory
  int16_t sqlType;
  void* value;          // owned, in the default C representation of sqlType; null: no value
  char* name;           // owned
  int32_t precision;
  int16_t scale;
  int32_t valueLength;  // bytes in value (text: characters + 1)
  int32_t unused24;     // 0
};

struct TAMARIND_PACKED ProcParamList {
  int32_t errorFlag;    // 1 after a copy that ran out of memory
  ProcParam** items;    // owned array of count element pointers; null if never filled
  uint32_t count;
};

// ---------------------------------------------------------------------------------------
// Query description

struct TAMARIND_PACKED TableLink {
  DataFileInfo* fromTable;  // matched by identity against the query's DataFileInfo array
  DataFileInfo* toTable;
  uint16_t fromFields[10];  // field numbers in fromTable->fields
  uint16_t toFields[10];    // toFields[i] is compared with fromFields[i]
  uint16_t fieldPairCount;  // 1 to 10
  int16_t joinType;         // 3 equal, 4 left outer, 5 right outer, 6 full outer, 7 to 11
};

struct TAMARIND_PACKED SelectionRange {
  void* lowValue;         // null: no lower bound
  int16_t lowInclusive;
  void* highValue;        // null: no upper bound
  int16_t highInclusive;
};

struct TAMARIND_PACKED SelectionItem {
  char* tableAlias;       // as in DataFileInfo::tableAlias
  char* fieldName;        // as in FieldDescriptor::name
  int16_t valueType;      // host type code of the bound values
  int16_t notRead10;
  int16_t matchRanges;    // nonzero: in one of the ranges; zero: in none
  uint16_t rangeCount;
  SelectionRange* ranges;
};

struct TAMARIND_PACKED SortItem {
  char* fieldName;
  char* tableAlias;
  int16_t ascending;  // nonzero: ascending
};

struct TAMARIND_PACKED SortList {
  SortItem* items;
  uint16_t count;
};

struct TAMARIND_PACKED JoinOptionEntry {
  int16_t joinType;
  char description[255];
};

// Clause texts handed to the host in text-only mode; the strings are the plug-in's and are
// released by SQLFreeSQLQueryVer110.
struct TAMARIND_PACKED QueryTextParts {
  char* selectKeyword;
  char* selectText;
  int16_t joinsInFromClause;
  char* fromKeyword;
  char* fromText;
  char* whereKeyword;
  char* whereText;
  char* orderByKeyword;
  char* orderByText;
  int16_t isProcedureCall;
};

// Text the host's user adds to or puts in place of the generated clauses.
struct TAMARIND_PACKED QueryTextEdits {
  uint8_t notRead0[6];
  int16_t omitGeneratedFrom;
  char* fromPrefix;
  char* fromSuffix;
  int16_t omitGeneratedWhere;
  char* wherePrefix;
  char* whereSuffix;
  int16_t omitGeneratedOrderBy;
  char* orderByPrefix;
  char* orderBySuffix;
};

// ---------------------------------------------------------------------------------------
// Reading

// Written into the recurring record in place of a memo value.
struct TAMARIND_PACKED MemoRef {
  int32_t length;         // bytes spooled; 0 for a NULL or empty value
  int32_t spoolOffset;    // position of the first byte in the spool file
  uint16_t bindingIndex;  // 1-based index of the recurring binding
};

#if UINTPTR_MAX == 0xFFFFFFFFu
#define TAMARIND_ASSERT_OFFSET(record, field, offset) \
  static_assert(offsetof(record, field) == (offset), #record "." #field " offset")
#define TAMARIND_ASSERT_SIZE(record, size) \
  static_assert(sizeof(record) == (size), #record " size")
#else
#define TAMARIND_ASSERT_OFFSET(record, field, offset) static_assert(true, "")
#define TAMARIND_ASSERT_SIZE(record, size) static_assert(true, "")
#endif

TAMARIND_ASSERT_OFFSET(LogOnInfo, serverName, 0);
TAMARIND_ASSERT_OFFSET(LogOnInfo, dataSourceName, 255);
TAMARIND_ASSERT_OFFSET(LogOnInfo, databaseName, 510);
TAMARIND_ASSERT_OFFSET(LogOnInfo, userId, 765);
TAMARIND_ASSERT_OFFSET(LogOnInfo, reserved1020, 1020);
TAMARIND_ASSERT_OFFSET(LogOnInfo, word1022, 1022);
TAMARIND_ASSERT_OFFSET(LogOnInfo, word1024, 1024);
TAMARIND_ASSERT_SIZE(LogOnInfo, 1026);

TAMARIND_ASSERT_OFFSET(DialectInfo, identifierQuote, 0);
TAMARIND_ASSERT_OFFSET(DialectInfo, dialectCode, 1);
TAMARIND_ASSERT_SIZE(DialectInfo, 3);
TAMARIND_ASSERT_OFFSET(ConnectInfo, henv, 0);
TAMARIND_ASSERT_OFFSET(ConnectInfo, hdbc, 4);
TAMARIND_ASSERT_OFFSET(ConnectInfo, connection, 8);
TAMARIND_ASSERT_OFFSET(ConnectInfo, reserved12, 12);
TAMARIND_ASSERT_OFFSET(ConnectInfo, dialectInfo, 28);
TAMARIND_ASSERT_SIZE(ConnectInfo, 32);

TAMARIND_ASSERT_OFFSET(HostOptions, timestampAsText, 0);
TAMARIND_ASSERT_OFFSET(HostOptions, countEstimateEnabled, 2);
TAMARIND_ASSERT_OFFSET(HostOptions, countWarningThreshold, 4);
TAMARIND_ASSERT_SIZE(HostOptions, 6);
TAMARIND_ASSERT_OFFSET(HostOptionsHolder, hostOptions, 1026);
TAMARIND_ASSERT_SIZE(HostOptionsHolder, 1030);

TAMARIND_ASSERT_OFFSET(TableListOptions, listTables, 0);
TAMARIND_ASSERT_OFFSET(TableListOptions, listViews, 2);
TAMARIND_ASSERT_OFFSET(TableListOptions, listSystemTables, 4);
TAMARIND_ASSERT_OFFSET(TableListOptions, listSynonyms, 6);
TAMARIND_ASSERT_OFFSET(TableListOptions, listProcedures, 8);
TAMARIND_ASSERT_OFFSET(TableListOptions, tableNamePattern, 12);
TAMARIND_ASSERT_OFFSET(TableListOptions, ownerPattern, 141);
TAMARIND_ASSERT_OFFSET(TableListOptions, showOptionsDialog, 270);
TAMARIND_ASSERT_OFFSET(TableListOptions, hostWord272, 272);
TAMARIND_ASSERT_OFFSET(TableListOptions, hostWord274, 274);
TAMARIND_ASSERT_SIZE(TableListOptions, 276);

TAMARIND_ASSERT_OFFSET(FieldDescriptor, name, 0);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, hostType, 4);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, hostLength, 6);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, word8, 8);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, word12, 12);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, word14, 14);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, sqlType, 16);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, columnOffset, 18);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, columnSize, 20);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, scale, 22);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, inRecurringRecord, 24);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, recurringOffset, 26);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, inFlatRecord, 28);
TAMARIND_ASSERT_OFFSET(FieldDescriptor, flatOffset, 30);
TAMARIND_ASSERT_SIZE(FieldDescriptor, 32);

TAMARIND_ASSERT_OFFSET(DataFileInfo, fileKind, 0);
TAMARIND_ASSERT_OFFSET(DataFileInfo, tableAlias, 2);
TAMARIND_ASSERT_OFFSET(DataFileInfo, columnSizeTotal, 6);
TAMARIND_ASSERT_OFFSET(DataFileInfo, fieldCount, 8);
TAMARIND_ASSERT_OFFSET(DataFileInfo, fields, 10);
TAMARIND_ASSERT_OFFSET(DataFileInfo, hostWord14, 14);
TAMARIND_ASSERT_OFFSET(DataFileInfo, recurringFieldCount, 16);
TAMARIND_ASSERT_OFFSET(DataFileInfo, hostWord18, 18);
TAMARIND_ASSERT_OFFSET(DataFileInfo, flatFieldCount, 20);
TAMARIND_ASSERT_SIZE(DataFileInfo, 22);

TAMARIND_ASSERT_OFFSET(IndexDescriptor, word0, 0);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, keyFieldCount, 2);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, keyFields, 4);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word8, 8);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word12, 12);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word14, 14);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word16, 16);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word18, 18);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word20, 20);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word24, 24);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word28, 28);
TAMARIND_ASSERT_OFFSET(IndexDescriptor, word30, 30);
TAMARIND_ASSERT_SIZE(IndexDescriptor, 32);

TAMARIND_ASSERT_OFFSET(IndexInfo, indexCount, 0);
TAMARIND_ASSERT_OFFSET(IndexInfo, indexes, 2);
TAMARIND_ASSERT_OFFSET(IndexInfo, chosenIndex, 6);
TAMARIND_ASSERT_OFFSET(IndexInfo, useSecondChoice, 8);
TAMARIND_ASSERT_OFFSET(IndexInfo, secondIndex, 10);
TAMARIND_ASSERT_SIZE(IndexInfo, 12);

TAMARIND_ASSERT_OFFSET(ProcParam, errorFlag, 0);
TAMARIND_ASSERT_OFFSET(ProcParam, sqlType, 4);
TAMARIND_ASSERT_OFFSET(ProcParam, value, 6);
TAMARIND_ASSERT_OFFSET(ProcParam, name, 10);
TAMARIND_ASSERT_OFFSET(ProcParam, precision, 14);
TAMARIND_ASSERT_OFFSET(ProcParam, scale, 18);
TAMARIND_ASSERT_OFFSET(ProcParam, valueLength, 20);
TAMARIND_ASSERT_OFFSET(ProcParam, unused24, 24);
TAMARIND_ASSERT_SIZE(ProcParam, 28);
TAMARIND_ASSERT_OFFSET(ProcParamList, errorFlag, 0);
TAMARIND_ASSERT_OFFSET(ProcParamList, items, 4);
TAMARIND_ASSERT_OFFSET(ProcParamList, count, 8);
TAMARIND_ASSERT_SIZE(ProcParamList, 12);

TAMARIND_ASSERT_OFFSET(TableLink, fromTable, 0);
TAMARIND_ASSERT_OFFSET(TableLink, toTable, 4);
TAMARIND_ASSERT_OFFSET(TableLink, fromFields, 8);
TAMARIND_ASSERT_OFFSET(TableLink, toFields, 28);
TAMARIND_ASSERT_OFFSET(TableLink, fieldPairCount, 48);
TAMARIND_ASSERT_OFFSET(TableLink, joinType, 50);
TAMARIND_ASSERT_SIZE(TableLink, 52);

TAMARIND_ASSERT_OFFSET(SelectionRange, lowValue, 0);
TAMARIND_ASSERT_OFFSET(SelectionRange, lowInclusive, 4);
TAMARIND_ASSERT_OFFSET(SelectionRange, highValue, 6);
TAMARIND_ASSERT_OFFSET(SelectionRange, highInclusive, 10);
TAMARIND_ASSERT_SIZE(SelectionRange, 12);
TAMARIND_ASSERT_OFFSET(SelectionItem, tableAlias, 0);
TAMARIND_ASSERT_OFFSET(SelectionItem, fieldName, 4);
TAMARIND_ASSERT_OFFSET(SelectionItem, valueType, 8);
TAMARIND_ASSERT_OFFSET(SelectionItem, notRead10, 10);
TAMARIND_ASSERT_OFFSET(SelectionItem, matchRanges, 12);
TAMARIND_ASSERT_OFFSET(SelectionItem, rangeCount, 14);
TAMARIND_ASSERT_OFFSET(SelectionItem, ranges, 16);
TAMARIND_ASSERT_SIZE(SelectionItem, 20);

TAMARIND_ASSERT_OFFSET(SortItem, fieldName, 0);
TAMARIND_ASSERT_OFFSET(SortItem, tableAlias, 4);
TAMARIND_ASSERT_OFFSET(SortItem, ascending, 8);
TAMARIND_ASSERT_SIZE(SortItem, 10);
TAMARIND_ASSERT_OFFSET(SortList, items, 0);
TAMARIND_ASSERT_OFFSET(SortList, count, 4);
TAMARIND_ASSERT_SIZE(SortList, 6);

TAMARIND_ASSERT_OFFSET(JoinOptionEntry, joinType, 0);
TAMARIND_ASSERT_OFFSET(JoinOptionEntry, description, 2);
TAMARIND_ASSERT_SIZE(JoinOptionEntry, 257);

TAMARIND_ASSERT_OFFSET(QueryTextParts, selectKeyword, 0);
TAMARIND_ASSERT_OFFSET(QueryTextParts, selectText, 4);
TAMARIND_ASSERT_OFFSET(QueryTextParts, joinsInFromClause, 8);
TAMARIND_ASSERT_OFFSET(QueryTextParts, fromKeyword, 10);
TAMARIND_ASSERT_OFFSET(QueryTextParts, fromText, 14);
TAMARIND_ASSERT_OFFSET(QueryTextParts, whereKeyword, 18);
TAMARIND_ASSERT_OFFSET(QueryTextParts, whereText, 22);
TAMARIND_ASSERT_OFFSET(QueryTextParts, orderByKeyword, 26);
TAMARIND_ASSERT_OFFSET(QueryTextParts, orderByText, 30);
TAMARIND_ASSERT_OFFSET(QueryTextParts, isProcedureCall, 34);
TAMARIND_ASSERT_SIZE(QueryTextParts, 36);

TAMARIND_ASSERT_OFFSET(QueryTextEdits, omitGeneratedFrom, 6);
TAMARIND_ASSERT_OFFSET(QueryTextEdits, fromPrefix, 8);
TAMARIND_ASSERT_OFFSET(QueryTextEdits, fromSuffix, 12);
TAMARIND_ASSERT_OFFSET(QueryTextEdits, omitGeneratedWhere, 16);
TAMARIND_ASSERT_OFFSET(QueryTextEdits, wherePrefix, 18);
TAMARIND_ASSERT_OFFSET(QueryTextEdits, whereSuffix, 22);
TAMARIND_ASSERT_OFFSET(QueryTextEdits, omitGeneratedOrderBy, 26);
TAMARIND_ASSERT_OFFSET(QueryTextEdits, orderByPrefix, 28);
TAMARIND_ASSERT_OFFSET(QueryTextEdits, orderBySuffix, 32);
TAMARIND_ASSERT_SIZE(QueryTextEdits, 36);

TAMARIND_ASSERT_OFFSET(MemoRef, length, 0);
TAMARIND_ASSERT_OFFSET(MemoRef, spoolOffset, 4);
TAMARIND_ASSERT_OFFSET(MemoRef, bindingIndex, 8);
TAMARIND_ASSERT_SIZE(MemoRef, 10);

}  // namespace tamarind

// ---------------------------------------------------------------------------------------
// The 48 exports, in ordinal order: X(name, argument slots, (parameter list)).
// The list declares each export and a pointer type NameFn for hosts that resolve the
// exports by name; a definition whose parameters differ from the list does not compile.
#define TAMARIND_HOST_EXPORTS(X)                                                             \
  X(PhysSQLVersionNumber, 3, (int16_t * major, int16_t * minor, tamarind::HostSlot))        \
  X(SQLBuildAndExecSQLQueryVer20, 18,                                                       \
    (tamarind::Connection * connection, tamarind::HostOptionsHolder * hostRecord,          \
     tamarind::DataFile * *dataFiles, tamarind::DataFileInfo * *infos,                      \
     tamarind::ProcParamList * *procParams, tamarind::SortList * sortList,                  \
     tamarind::HostSlot, tamarind::IndexInfo * *indexInfos, uint16_t tableCount,            \
     tamarind::SelectionItem * *selections, uint16_t selectionCount,                        \
     tamarind::TableLink * *links, uint16_t linkCount, int16_t executeNow,                  \
     int16_t textOnly, tamarind::QueryTextEdits * edits, tamarind::QueryTextParts * parts,  \
     char* errorText))                                                                       \
  X(SQLCanBuildIndex, 2, (int32_t * answer, tamarind::HostSlot))                             \
  X(SQLCanFetchDataFileIndexInfo, 2, (int32_t * answer, tamarind::HostSlot))                 \
  X(SQLCanFetchDataFileInfo, 2, (int16_t * answer, tamarind::HostSlot))                      \
  X(SQLCanFetchNRecurringRecords, 2, (int16_t * answer, tamarind::HostSlot))                 \
  X(SQLCanReadRangeOfValues, 2, (int16_t * answer, tamarind::HostSlot))                      \
  X(SQLCanReadSortedOrder, 2, (int16_t * answer, tamarind::HostSlot))                        \
  X(SQLCanRecognizeDataFile, 2, (int16_t * answer, tamarind::HostSlot))                      \
  X(SQLCanUseFileLocking, 3, (int16_t * a, int16_t * b, tamarind::HostSlot))                 \
  X(SQLCanUseRecordLocking, 3, (int16_t * a, int16_t * b, tamarind::HostSlot))               \
  X(SQLChooseSQLTable, 4,                                                                    \
    (tamarind::HostSlot, tamarind::HostSlot, tamarind::HostSlot, tamarind::HostSlot))        \
  X(SQLCloseDataFile, 3, (tamarind::HostSlot, tamarind::DataFile * *dataFile, char* errorText)) \
  X(SQLFetchConnectInfo, 3,                                                                  \
    (tamarind::Connection * connection, tamarind::ConnectInfo * info, tamarind::HostSlot))   \
  X(SQLFetchDataFileIndexInfo, 4,                                                            \
    (tamarind::DataFile * dataFile, tamarind::DataFileInfo * info,                           \
     tamarind::IndexInfo * *out, char* errorText))                                          \
  X(SQLFetchDataFileInfo, 4,                                                                 \
    (tamarind::DataFile * dataFile, tamarind::HostSlot, tamarind::DataFileInfo * *out,       \
     char* errorText))                                                                       \
  X(SQLFetchDatabaseNameVer17, 5,                                                            \
    (char** names, uint16_t maxCount, uint16_t* count, const char* filter, tamarind::HostSlot)) \
  X(SQLFetchJoinOptionInfo, 4,                                                               \
    (tamarind::JoinOptionEntry * *entries, tamarind::HostSlot, uint16_t * count,             \
     tamarind::HostSlot))                                                                    \
  X(SQLFetchMemoField, 3, (const char* text, char** out, tamarind::HostSlot))               \
  X(SQLFetchPersistentMemoField, 4,                                                          \
    (tamarind::DataFile * dataFile, tamarind::MemoRef * memoRef, void** out,                 \
     tamarind::HostSlot))                                                                    \
  X(SQLFetchTableNameListVer19, 8,                                                           \
    (tamarind::Connection * connection, tamarind::HostSlot, char** names, int16_t* kinds,    \
     uint16_t maxCount, int32_t* count, tamarind::TableListOptions* options,                 \
     char* errorText))                                                                       \
  X(SQLFetchTableParamInfo, 3,                                                               \
    (tamarind::DataFile * dataFile, tamarind::ProcParamList * *out, tamarind::HostSlot))     \
  X(SQLFreeDataFileIndexInfo, 2, (tamarind::IndexInfo * *info, char* errorText))             \
  X(SQLFreeDataFileInfo, 2, (tamarind::DataFileInfo * *info, char* errorText))               \
  X(SQLFreeDatabaseNameVer17, 3, (char** names, uint16_t count, tamarind::HostSlot))         \
  X(SQLFreeJoinOptionInfo, 3,                                                                \
    (tamarind::JoinOptionEntry * *entries, uint16_t count, tamarind::HostSlot))              \
  X(SQLFreeMemoField, 2, (char** text, tamarind::HostSlot))                                  \
  X(SQLFreePersistentMemoField, 3, (tamarind::HostSlot, void** value, tamarind::HostSlot))   \
  X(SQLFreeSQLQueryVer110, 2, (tamarind::QueryTextParts * parts, tamarind::HostSlot))        \
  X(SQLFreeTableNameList, 3, (char** names, int32_t count, char* errorText))                 \
  X(SQLFreeTableParamInfo, 2, (tamarind::ProcParamList * *list, tamarind::HostSlot))         \
  X(SQLInitPhysicalDatabase, 1, (tamarind::HostSlot))                                        \
  X(SQLLogOffSQLServer, 2, (tamarind::Connection * connection, tamarind::HostSlot))          \
  X(SQLLogOnSQLServerVer16, 5,                                                               \
    (tamarind::LogOnInfo * info, tamarind::Connection * *out, char* password,                \
     int16_t connectOnly, char* errorText))                                                  \
  X(SQLLogOnSQLServerWithPrivateInfo, 4,                                                     \
    (tamarind::HostSlot, tamarind::HostSlot, void* hdbc, tamarind::HostSlot))                \
  X(SQLLookupMatchingRecurringRecord, 12,                                                    \
    (tamarind::Connection * connection, tamarind::DataFile * dataFile, void* keyValue,       \
     tamarind::HostSlot, int16_t keyValueType, int16_t newKey, uint8_t* recurringRecord,     \
     int16_t* recurringNullFlags, uint8_t* flatRecord, int16_t* flatNullFlags,               \
     int16_t* recordRead, char* errorText))                                                  \
  X(SQLNRecurringRecordsToRead, 3,                                                           \
    (tamarind::DataFile * dataFile, int32_t * count, tamarind::HostSlot))                    \
  X(SQLOpenDataAndIndexFileIfRecog, 8,                                                       \
    (tamarind::HostSlot, tamarind::HostSlot, tamarind::HostSlot, tamarind::HostSlot,         \
     int16_t * recognized, tamarind::HostSlot, void** dataFile, tamarind::HostSlot))         \
  X(SQLOpenDataFileAndIndexChoice, 7,                                                        \
    (tamarind::Connection * connection, tamarind::HostOptionsHolder * hostRecord,            \
     const char* name, int16_t* fileKind, tamarind::HostSlot, tamarind::DataFile** out,      \
     char* errorText))                                                                       \
  X(SQLOpenDataFileIfRecognizedVer19, 8,                                                     \
    (tamarind::Connection * connection, tamarind::HostOptionsHolder * hostRecord,            \
     const char* name, int16_t fileKind, char** auxText, int16_t* recognized,                \
     tamarind::DataFile** out, char* errorText))                                            \
  X(SQLPromptForTableParams, 3,                                                              \
    (tamarind::ProcParamList * list, tamarind::ProcParamList * *out, tamarind::HostSlot))    \
  X(SQLReadFlatRecord, 8,                                                                    \
    (tamarind::Connection * connection, tamarind::DataFile * dataFile,                       \
     uint8_t * recurringRecord, int16_t * recurringNullFlags, uint8_t * flatRecord,          \
     int16_t * flatNullFlags, int16_t * recordRead, char* errorText))                        \
  X(SQLReadNextRecurringRecord, 9,                                                           \
    (tamarind::Connection * connection, tamarind::DataFile * dataFile,                       \
     uint8_t * recurringRecord, int16_t * recurringNullFlags, uint8_t * flatRecord,          \
     int16_t * flatNullFlags, int16_t * recordRead, int32_t * reserved, char* errorText))    \
  X(SQLServerCompatible, 4, (int16_t * a, int16_t * b, int16_t * c, tamarind::HostSlot))     \
  X(SQLTermDataFileForReading, 2, (tamarind::DataFile * dataFile, char* errorText))          \
  X(SQLTermPhysicalDatabase, 1, (tamarind::HostSlot))                                        \
  X(SQLUseFileLocking, 2, (tamarind::HostSlot, tamarind::HostSlot))                          \
  X(SQLUseRecordLocking, 2, (tamarind::HostSlot, tamarind::HostSlot))

#define TAMARIND_DECLARE_EXPORT(name, slots, params)                   \
  extern "C" TAMARIND_EXPORT tamarind::PhysResult TAMARIND_STDCALL name params; \
  typedef tamarind::PhysResult(TAMARIND_STDCALL* name##Fn) params;
TAMARIND_HOST_EXPORTS(TAMARIND_DECLARE_EXPORT)
#undef TAMARIND_DECLARE_EXPORT

// Each export takes exactly its number of 32-bit argument slots, none wider.
namespace tamarind::detail {
template <typename... Args>
constexpr size_t ArgumentSlots(PhysResult(TAMARIND_STDCALL*)(Args...)) {
  static_assert(((sizeof(Args) <= 4) && ...), "an argument wider than its slot");
  return sizeof...(Args);
}
}  // namespace tamarind::detail
#define TAMARIND_CHECK_SLOTS(name, slots, params) \
  static_assert(tamarind::detail::ArgumentSlots(&name) == (slots), #name " argument slots");
TAMARIND_HOST_EXPORTS(TAMARIND_CHECK_SLOTS)
#undef TAMARIND_CHECK_SLOTS

#endif  // TAMARIND_HOST_RECORDS_H_
