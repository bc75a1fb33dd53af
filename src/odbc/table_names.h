// Table and procedure names as the host passes them: one text, possibly qualified with an
// owner and a qualifier (database, catalog or remote link), and for stored procedures
// possibly in the procedure form Proc(<name>). The ODBC catalog functions need the parts
// apart; generated SQL needs them quoted with the driver's identifier quote and joined with
// the driver's separators.
//
// Driver facts come from the caller (the Connection or a data file's copies of them):
//   ownerUsable      OwnerNamesSupported
//   qualifierUsable  QualifierNamesSupported
//   qualifierAtEnd   DbmsIsOracle: there the qualifier is a database link that follows the
//                    owner and table name after the separator (scott.emp@link)
//   separator        QualifierSeparator (at most 7 characters, "" when unknown)
//   quote            IdentifierQuote (at most 7 characters, "" for none)
// The owner separator is always '.'. Flags are judged only as zero or nonzero. A null text
// argument is taken as an empty one everywhere.
//
// Splitting rules, shared by TableNameParts and SplitTableName. "Last separator" means the
// last match of a search from the left repeated after the end of each match (an empty
// separator matches nothing); "last '.'" is the last '.' character.
//   1. qualifierUsable and qualifierAtEnd: the qualifier is the text after the last
//      separator, which ends the working text there; then, with ownerUsable, the owner is
//      the text before the last '.' and the name the text after it; otherwise all the rest
//      is the name.
//   2. qualifierUsable, not qualifierAtEnd, ownerUsable: the name is the text after the last
//      '.', which ends the working text there; then the qualifier is the text before the
//      last separator and the rest is the owner (the name when there was no '.').
//      With separator "." q.o.t gives qualifier q, owner o, name t.
//   3. qualifierUsable only: the qualifier is the text before the last separator, the name
//      the text after it.
//   4. not qualifierUsable: with ownerUsable the owner is the text before the last '.', the
//      name the text after it; otherwise the whole text is the name.
// A part that the rules do not find is absent (null, or "" in SplitTableName); a part found
// between adjacent separators is present and empty.
#ifndef TAMARIND_ODBC_TABLE_NAMES_H_
#define TAMARIND_ODBC_TABLE_NAMES_H_

#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tamarind {

// The parts of one table or procedure name, for the ODBC catalog calls.
//
// Ownership: the object owns the three parts (plug-in allocator); Release and the destructor
// free them. Construction copies the full name into a working copy that is cut while
// splitting and always freed before the constructor returns.
class TableNameParts {
 public:
  // Splits `fullName` by the rules above. When the name part is in procedure form
  // (IsProcForm), isProcedure() becomes 1 and the name is the text inside the parentheses.
  // When any allocation fails, errorFlag() is 1 (callers answer PhysResult 2), isProcedure()
  // is 0 and every part is null.
  TableNameParts(const char* fullName, int16_t ownerUsable, int16_t qualifierUsable,
                 int16_t qualifierAtEnd, const char* separator);
  ~TableNameParts() { Release(); }
  TableNameParts(const TableNameParts&) = delete;
  TableNameParts& operator=(const TableNameParts&) = delete;

  int32_t errorFlag() const { return errorFlag_; }
  int32_t isProcedure() const { return isProcedure_; }

  // The parts, null when absent (and all null after a failure or Release). The name is
  // present after a successful construction, empty when the text gave none.
  const char* name() const { return name_; }
  const char* qualifier() const { return qualifier_; }
  const char* owner() const { return owner_; }

  // The length arguments for the ODBC catalog calls that take the parts: SQL_NTS when the
  // part is present, 0 when it is not.
  SQLSMALLINT qualifierLength() const { return qualifier_ != nullptr ? SQL_NTS : 0; }
  SQLSMALLINT ownerLength() const { return owner_ != nullptr ? SQL_NTS : 0; }

  // Frees every part and sets it to null; the flags keep their values.
  void Release();

 private:
  bool SetName(const char* text);

  int32_t errorFlag_ = 0;
  int32_t isProcedure_ = 0;
  char* name_ = nullptr;
  char* qualifier_ = nullptr;
  char* owner_ = nullptr;
};

// True when `text` is in procedure form: the four characters right before its first '(' are
// "Proc" in any mix of case. Proc(Sales), proc(x) and MyProc(x) are; Sales(x), (x) and texts
// without '(' are not.
bool IsProcForm(const char* text);

// The procedure name of a text in procedure form: the characters after the first '(' up to
// the next ')', or up to the end when no ')' follows. The view points into `text`; it is
// empty when `text` is null or has no '('.
std::string_view ExtractProcName(const char* text);

// Size of each part buffer of SplitTableName, terminator included.
constexpr size_t kTableNamePartSize = 256;

// Splits `fullName` by the rules above into three caller buffers of kTableNamePartSize bytes
// each (none may be null). Each receives its part, or "" when the part is absent; a part
// longer than kTableNamePartSize - 1 bytes is cut to that length. The procedure form is not
// unwrapped here. All three are "" and the result is false when the working copy cannot be
// allocated.
bool SplitTableName(const char* fullName, char* name, char* owner, char* qualifier,
                    int16_t ownerUsable, int16_t qualifierUsable, int16_t qualifierAtEnd,
                    const char* separator);

// How the parts of a name compare with the kTableNamePartSize-byte areas they are split into.
enum class NamePartsFit { kFit, kTooLong, kNoMemory };

// Whether every part of `fullName`, split as SplitTableName splits it, has at most
// kTableNamePartSize - 1 bytes, so that no split cuts it. kNoMemory when the working copy
// cannot be allocated.
NamePartsFit CheckTableNameParts(const char* fullName, int16_t ownerUsable,
                                 int16_t qualifierUsable, int16_t qualifierAtEnd,
                                 const char* separator);

// Writes the quoted qualified name into `output` (`outputSize` bytes) and returns its full
// length without the terminator. A quoted part is the quote, the part with every occurrence
// of the quote doubled (quote " and part a"b give "a""b", so a name cannot end its quoting
// early), and the quote again; with an empty quote the part is written as it is.
//   qualifierAtEnd:  [quoted owner "."] quoted name [separator quoted qualifier]
//   otherwise:       [quoted qualifier separator] [quoted owner "."] quoted name
// where the bracketed pieces are written only when their part is not empty.
// A null `output` measures only. Otherwise the text is cut to outputSize - 1 bytes and
// always terminated (nothing is written when outputSize is 0); it is complete exactly when
// the result is less than outputSize. QualifiedNameLengthEstimate + 1 bytes always suffice
// for the parts of a name split with the same flags.
size_t ComposeQualifiedName(char* output, size_t outputSize, const char* quote,
                            const char* qualifier, const char* separator, int16_t qualifierAtEnd,
                            const char* owner, const char* name);

// SplitTableName of `fullName`, then ComposeQualifiedName of the parts written after the
// current text of `destination`, a buffer of `destinationSize` bytes holding a terminated
// text. Returns the length the whole destination text needs (its old text included, the
// terminator not); it is complete exactly when the result is less than destinationSize. A
// null `destination` measures the composed part alone. Passing 0 for the three flags and an
// empty separator quotes the whole text as one name (for column names). When the name cannot
// be split for lack of memory nothing is written and the result is kQualifiedNameFailed.
constexpr size_t kQualifiedNameFailed = static_cast<size_t>(-1);
size_t AppendQualifiedName(char* destination, size_t destinationSize, const char* fullName,
                           const char* quote, int16_t ownerUsable, int16_t qualifierUsable,
                           int16_t qualifierAtEnd, const char* separator);

// An upper bound for the length (terminator not included) of the composed form of `name`
// split and quoted with the same flags:
//   no quote:  length(name)
//   otherwise: 2 * length(name) + 2 * length(quote) * (1 + ownerUsable + qualifierUsable)
// The separators are already part of the name's own length. Each part gets two quotes, and
// doubling adds at most the length of the parts themselves, which together are no longer
// than the name. Saturates at INT32_MAX.
int32_t QualifiedNameLengthEstimate(const char* name, const char* quote, int16_t ownerUsable,
                                    int16_t qualifierUsable);

// 1 when `name` is a file path rather than a table name: at least three characters of which
// the second is ':' and the third '\' (C:\DATA\EMP.DBF), or more than three characters in
// brackets whose third and fourth are ':' and '\' ([C:\DATA]); 0 otherwise.
int16_t IsFilePath(const char* name);

// Remove leading or trailing spaces in place (only ' ' counts; tabs stay). A text of spaces
// only becomes empty; a null text is left alone.
void TrimLeadingBlanks(char* text);
void TrimTrailingBlanks(char* text);

}  // namespace tamarind

#endif  // TAMARIND_ODBC_TABLE_NAMES_H_
