// A query description decoded from fuzz input over a fixed set of four tables, without a
// database: a Connection whose driver traits are cached, DataFile and DataFileInfo records,
// links, selection items with their values, a sort list and edit texts, all built the way
// the host would hand them over (writable aliases, packed records, values in blocks of
// exactly their size so that AddressSanitizer sees any read past one).
//
// Decoding reads the input front to back in the order of the Decode calls; every choice is
// one byte (FuzzInput::Below), texts are lines.
#ifndef TAMARIND_FUZZ_SUPPORT_QUERY_FIXTURE_H_
#define TAMARIND_FUZZ_SUPPORT_QUERY_FIXTURE_H_

#include <sql.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "catalog/data_file.h"
#include "odbc/connection.h"
#include "query/query_input.h"
#include "query/query_state.h"
#include "support/fuzz_input.h"
#include "tamarind/host_records.h"

namespace tamarind::fuzz {

struct FieldSpec {
  const char* name;
  int16_t sqlType;
  int16_t hostType;
  int16_t hostLength;
  int16_t columnSize;
};

struct TableSpec {
  std::string name;
  std::string alias;  // as the host keeps it: already sanitised
  std::vector<FieldSpec> fields;
};

// The four tables: plain names, a qualified name, a name with a blank, and names longer
// than the 255 bytes a name part or qualifier is cut to.
inline const std::vector<TableSpec>& FixedTables() {
  static const std::vector<TableSpec> tables = {
      {"ORDERS",
       "Orders",
       {{"Amount", SQL_INTEGER, kHostInteger32, 4, 10},
        {"OrderDate", SQL_DATE, kHostDate, 4, 10},
        {"Shipped", SQL_TIMESTAMP, kHostString, 24, 23},
        {"Note", SQL_VARCHAR, kHostString, 41, 40},
        {"Story", SQL_LONGVARCHAR, kHostMemo, 10, 32767},
        {"Photo", SQL_LONGVARBINARY, kHostBlob, 10, 32767}}},
      {"sales.dbo.CUSTOMERS",
       "Customer",
       {{"Id", SQL_INTEGER, kHostInteger32, 4, 10},
        {"Region", SQL_VARCHAR, kHostString, 21, 20},
        {"Na\"me", SQL_VARCHAR, kHostString, 41, 40},
        {"Since", SQL_TIMESTAMP, kHostString, 24, 23}}},
      {"Order Details",
       "Order_Details",
       {{"OrderId", SQL_INTEGER, kHostInteger32, 4, 10},
        {"Qty", SQL_SMALLINT, kHostInteger16, 2, 5},
        {"Unit Price", SQL_DOUBLE, kHostCurrency, 8, 15},
        {"Paid", SQL_BIT, kHostBoolean, 2, 1}}},
      {"remote@" + std::string(300, 'L') + ".T",
       std::string(250, 'L'),
       {{"F"
         "\xc3\xbc"
         "nf",
         SQL_VARCHAR, kHostString, 11, 10},
        {"Gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg"
         "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg"
         "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg"
         "gggggggggggggggggg",
         SQL_CHAR, kHostString, 11, 10}}},
  };
  return tables;
}

class FuzzQuery {
 public:
  FuzzQuery() = default;
  ~FuzzQuery() {
    for (DataFile& dataFile : dataFiles_) ReleaseQueryState(&dataFile);
  }
  FuzzQuery(const FuzzQuery&) = delete;
  FuzzQuery& operator=(const FuzzQuery&) = delete;

  // The connection's cached traits, the naming facts the data files copy, the driver family
  // and the layout.
  void DecodeConnection(FuzzInput& input) {
    static const char* const kQuotes[] = {"", "\"", "`", "[", "\"\""};
    static const char* const kSeparators[] = {"", ".", "@", ":"};
    static const int16_t kFamilies[] = {0, 1, 2, 4, 3};
    quote_ = kQuotes[input.Below(5)];
    separator_ = kSeparators[input.Below(4)];
    connection.correlationNameSupportOnce = 1;
    connection.correlationNameSupport = static_cast<int16_t>(input.Below(4));
    connection.maxTableNameLengthOnce = 1;
    connection.maxTableNameLength = static_cast<int16_t>(input.Below(16));
    connection.identifierQuoteOnce = 1;
    std::strncpy(connection.identifierQuote, quote_, sizeof connection.identifierQuote - 1);
    connection.qualifierSeparatorOnce = 1;
    std::strncpy(connection.qualifierSeparator, separator_,
                 sizeof connection.qualifierSeparator - 1);
    uint8_t traits = input.Byte();
    connection.driverIsJetFamilyOnce = 1;
    connection.driverIsJetFamily = traits & 1;
    connection.driverIsSimbaFamilyOnce = 1;
    connection.driverIsSimbaFamily = (traits >> 1) & 1;
    connection.dbmsIsRBaseOnce = 1;
    connection.dbmsIsRBase = (traits >> 2) & 1;
    connection.dbmsIsOracleOnce = 1;
    connection.dbmsIsOracle = (traits >> 3) & 1;
    connection.ownerNamesSupportedOnce = 1;
    connection.ownerNamesSupported = (traits >> 4) & 1;
    connection.qualifierNamesSupportedOnce = 1;
    connection.qualifierNamesSupported = (traits >> 5) & 1;
    display_ = ((traits >> 6) & 1) != 0;
    family_ = kFamilies[input.Below(5)];
  }

  // One to four tables of the fixed set, repeats allowed. With `fieldFlags`, each field's
  // recurring and flat flags and offsets come from the input, and the host's counts either
  // agree with the flags or are arbitrary.
  void DecodeTables(FuzzInput& input, bool fieldFlags) {
    size_t count = 1 + input.Below(4);
    for (size_t t = 0; t < count; ++t) {
      const TableSpec& shape = FixedTables()[input.Below(FixedTables().size())];
      Table& table = tables_.emplace_back();
      table.name = Writable(shape.name);
      table.alias = Writable(shape.alias);
      uint16_t recurring = 0;
      uint16_t flat = 0;
      for (const FieldSpec& fieldSpec : shape.fields) {
        FieldDescriptor field{};
        field.name = Writable(fieldSpec.name);
        field.hostType = fieldSpec.hostType;
        field.hostLength = fieldSpec.hostLength;
        field.sqlType = fieldSpec.sqlType;
        field.columnSize = fieldSpec.columnSize;
        if (fieldFlags) {
          uint8_t flags = input.Byte();
          field.inRecurringRecord = flags & 1;
          field.inFlatRecord = (flags >> 1) & 1;
          field.recurringOffset = static_cast<int16_t>(flags >> 2);
          field.flatOffset = static_cast<int16_t>(flags >> 4);
        }
        recurring = static_cast<uint16_t>(recurring + (field.inRecurringRecord != 0));
        flat = static_cast<uint16_t>(flat + (field.inFlatRecord != 0));
        table.fields.push_back(field);
      }
      DataFileInfo& info = table.info;
      info.tableAlias = table.alias;
      info.fieldCount = static_cast<uint16_t>(table.fields.size());
      info.fields = table.fields.data();
      info.recurringFieldCount = recurring;
      info.flatFieldCount = flat;
      if (fieldFlags && (input.Byte() & 1) != 0) {
        info.recurringFieldCount = static_cast<uint16_t>(input.Below(8));
        info.flatFieldCount = static_cast<uint16_t>(input.Below(8));
      }
      DataFile& dataFile = dataFiles_.emplace_back();
      dataFile.tableName = table.name;
      std::strncpy(dataFile.identifierQuote, quote_, sizeof dataFile.identifierQuote - 1);
      std::strncpy(dataFile.qualifierSeparator, separator_, sizeof dataFile.qualifierSeparator - 1);
      dataFile.ownerNamesSupported = connection.ownerNamesSupported;
      dataFile.qualifierNamesSupported = connection.qualifierNamesSupported;
      dataFile.dbmsIsOracle = connection.dbmsIsOracle;
      dataFile.connection = &connection;
    }
    for (size_t t = 0; t < tables_.size(); ++t) {
      dataFilePointers_.push_back(&dataFiles_[t]);
      infoPointers_.push_back(&tables_[t].info);
    }
  }

  // Up to three links (or null entries); a link may name a table record that is not one of
  // the query's, field numbers past a table's fields and any join type.
  void DecodeLinks(FuzzInput& input) {
    size_t count = input.Below(4);
    for (size_t l = 0; l < count; ++l) {
      uint8_t kind = input.Byte();
      if ((kind & 7) == 7) {
        linkPointers_.push_back(nullptr);
        continue;
      }
      TableLink link{};
      link.fromTable = (kind & 8) != 0 ? &foreign_ : infoPointers_[input.Below(tables_.size())];
      link.toTable = infoPointers_[input.Below(tables_.size())];
      link.fieldPairCount = static_cast<uint16_t>(input.Below(12));
      for (size_t i = 0; i < 10; ++i) {
        link.fromFields[i] = static_cast<uint16_t>(input.Below(8));
        link.toFields[i] = static_cast<uint16_t>(input.Below(8));
        if (i + 1 >= link.fieldPairCount) break;
      }
      link.joinType = static_cast<int16_t>(input.Below(13));
      links_.push_back(link);
      linkPointers_.push_back(&links_.back());
    }
  }

  // Up to seven selection items (or null entries), each with up to four ranges.
  void DecodeSelections(FuzzInput& input) {
    size_t count = input.Below(8);
    for (size_t s = 0; s < count; ++s) {
      uint8_t kind = input.Byte();
      if ((kind & 15) == 15) {
        selectionPointers_.push_back(nullptr);
        continue;
      }
      SelectionItem item{};
      item.tableAlias = DecodeAlias(input);
      item.fieldName = DecodeFieldName(input);
      item.valueType = DecodeValueType(input);
      item.matchRanges = static_cast<int16_t>(kind >> 4);
      std::vector<SelectionRange>& ranges = ranges_.emplace_back();
      size_t rangeCount = input.Below(5);
      for (size_t r = 0; r < rangeCount; ++r) {
        uint8_t flags = input.Byte();
        SelectionRange range{};
        range.lowInclusive = (flags >> 2) & 1;
        range.highInclusive = (flags >> 3) & 1;
        if ((flags & 1) != 0) range.lowValue = DecodeValue(input, item.valueType);
        if ((flags & 16) != 0 && range.lowValue != nullptr) {
          range.highValue = CopyValue(range.lowValue);  // the same value: one comparison
        } else if ((flags & 2) != 0) {
          range.highValue = DecodeValue(input, item.valueType);
        }
        ranges.push_back(range);
      }
      item.rangeCount = static_cast<uint16_t>(ranges.size());
      item.ranges = ranges.empty() ? nullptr : ranges.data();
      selections_.push_back(item);
      selectionPointers_.push_back(&selections_.back());
    }
  }

  // No sort list, or one of up to four items.
  void DecodeSort(FuzzInput& input) {
    size_t count = input.Below(6);
    if (count == 5) return;
    for (size_t s = 0; s < count; ++s) {
      SortItem item{};
      item.tableAlias = DecodeAlias(input);
      item.fieldName = DecodeFieldName(input);
      item.ascending = static_cast<int16_t>(input.Byte() & 1);
      sortItems_.push_back(item);
    }
    sortList_.items = sortItems_.empty() ? nullptr : sortItems_.data();
    sortList_.count = static_cast<uint16_t>(sortItems_.size());
    hasSortList_ = true;
  }

  // No edits, or the three omit flags and the six texts, each null or a line.
  void DecodeEdits(FuzzInput& input) {
    uint8_t flags = input.Byte();
    if ((flags & 1) == 0) return;
    hasEdits_ = true;
    edits_.omitGeneratedFrom = (flags >> 1) & 1;
    edits_.omitGeneratedWhere = (flags >> 2) & 1;
    edits_.omitGeneratedOrderBy = (flags >> 3) & 1;
    uint8_t present = input.Byte();
    char* texts[6];
    for (size_t i = 0; i < 6; ++i) texts[i] = (present >> i) & 1 ? Writable(input.Line()) : nullptr;
    edits_.fromPrefix = texts[0];
    edits_.fromSuffix = texts[1];
    edits_.wherePrefix = texts[2];
    edits_.whereSuffix = texts[3];
    edits_.orderByPrefix = texts[4];
    edits_.orderBySuffix = texts[5];
  }

  QueryInput Query() {
    QueryInput query;
    query.connection = &connection;
    query.dataFiles = dataFilePointers_.data();
    query.infos = infoPointers_.data();
    query.tableCount = static_cast<uint16_t>(dataFilePointers_.size());
    query.links = linkPointers_.empty() ? nullptr : linkPointers_.data();
    query.linkCount = static_cast<uint16_t>(linkPointers_.size());
    query.selections = selectionPointers_.empty() ? nullptr : selectionPointers_.data();
    query.selectionCount = static_cast<uint16_t>(selectionPointers_.size());
    query.sortList = hasSortList_ ? &sortList_ : nullptr;
    query.edits = hasEdits_ ? &edits_ : nullptr;
    query.driverFamily = static_cast<DriverFamilyCode>(family_);
    query.display = display_;
    return query;
  }

  // True when some selection item's field name holds `c` (which the '?'-count check of the
  // conditions must then not rely on).
  bool SelectionFieldHas(char c) const {
    for (const SelectionItem& item : selections_) {
      if (item.fieldName != nullptr && std::strchr(item.fieldName, c) != nullptr) return true;
    }
    return false;
  }

  Connection connection;

 private:
  struct Table {
    char* name = nullptr;
    char* alias = nullptr;
    std::vector<FieldDescriptor> fields;
    DataFileInfo info{};
  };

  // A writable copy that lives as long as the fixture.
  char* Writable(const std::string& text) {
    std::vector<char>& block = texts_.emplace_back(text.begin(), text.end());
    block.push_back('\0');
    return block.data();
  }

  // The alias of an item: one of the query's tables (or of the fixed set), null, an
  // unsanitised or differently cased form of one, or any text.
  char* DecodeAlias(FuzzInput& input) {
    size_t choice = input.Below(8);
    if (choice < 4) {
      return Writable(choice < tables_.size() ? tables_[choice].alias
                                              : FixedTables()[choice].alias);
    }
    switch (choice) {
      case 4:
        return nullptr;
      case 5:
        return Writable("Order Details");
      case 6:
        return Writable("orders");
      default:
        return Writable(input.Line());
    }
  }

  // A field name of any of the fixed tables, or any text.
  char* DecodeFieldName(FuzzInput& input) {
    size_t choice = input.Below(20);
    for (const TableSpec& table : FixedTables()) {
      if (choice < table.fields.size()) return Writable(table.fields[choice].name);
      choice -= table.fields.size();
    }
    return Writable(input.Line());
  }

  static int16_t DecodeValueType(FuzzInput& input) {
    static const int16_t kTypes[] = {kHostSignedByte, kHostUnsignedByte, kHostInteger16,
                                     kHostInteger32,  kHostNumber,       kHostCurrency,
                                     kHostBoolean,    kHostDate,         kHostString,
                                     kHostString,     kHostString,       kHostDate};
    size_t choice = input.Below(13);
    if (choice < 12) return kTypes[choice];
    return input.Raw<int16_t>();  // anything, the unsupported types included
  }

  // A value of the type's host form in a block of exactly its size.
  void* DecodeValue(FuzzInput& input, int16_t valueType) {
    size_t size;
    switch (valueType) {
      case kHostSignedByte:
      case kHostUnsignedByte:
        size = 1;
        break;
      case kHostInteger16:
      case kHostBoolean:
        size = 2;
        break;
      case kHostInteger32:
      case kHostDate:
        size = 4;
        break;
      case kHostNumber:
      case kHostCurrency:
        size = 8;
        break;
      case kHostString: {
        std::string text = input.Line();
        std::vector<uint8_t>& block = values_.emplace_back(text.begin(), text.end());
        block.push_back(0);
        return block.data();
      }
      default:
        size = 8;
        break;
    }
    std::vector<uint8_t>& block = values_.emplace_back(size);
    for (uint8_t& byte : block) byte = input.Byte();
    return block.data();
  }

  void* CopyValue(const void* value) {
    for (const std::vector<uint8_t>& block : values_) {
      if (block.data() == value) {
        std::vector<uint8_t> copy = block;
        return values_.emplace_back(std::move(copy)).data();
      }
    }
    return nullptr;
  }

  const char* quote_ = "";
  const char* separator_ = "";
  int16_t family_ = 2;
  bool display_ = false;
  std::deque<Table> tables_;
  std::deque<DataFile> dataFiles_;
  std::vector<DataFile*> dataFilePointers_;
  std::vector<DataFileInfo*> infoPointers_;
  DataFileInfo foreign_{};
  std::deque<TableLink> links_;
  std::vector<TableLink*> linkPointers_;
  std::deque<SelectionItem> selections_;
  std::deque<std::vector<SelectionRange>> ranges_;
  std::vector<SelectionItem*> selectionPointers_;
  std::vector<SortItem> sortItems_;
  SortList sortList_{};
  bool hasSortList_ = false;
  QueryTextEdits edits_{};
  bool hasEdits_ = false;
  std::deque<std::vector<char>> texts_;
  std::deque<std::vector<uint8_t>> values_;
};

}  // namespace tamarind::fuzz

#endif  // TAMARIND_FUZZ_SUPPORT_QUERY_FIXTURE_H_
