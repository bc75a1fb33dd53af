// Making a table or procedure name usable as the host's alias for it.
#ifndef TAMARIND_CATALOG_IDENTIFIER_H_
#define TAMARIND_CATALOG_IDENTIFIER_H_

namespace tamarind {

// In place: every character that is neither a letter nor a digit (multi-byte characters
// classified whole) becomes the replacement character of string 104 ("_"), except a '#' in
// the first position (temporary tables keep it); when the first character then is the
// replacement character it becomes 'A'. Order Details gives Order_Details, $Temp gives
// ATemp. Null and empty texts are left alone. The text never grows.
void SanitizeIdentifier(char* text);

}  // namespace tamarind

#endif  // TAMARIND_CATALOG_IDENTIFIER_H_
