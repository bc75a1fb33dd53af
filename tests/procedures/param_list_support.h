// Parameter lists for the procedure tests, built from a table of parameters with the value
// texts the user would have confirmed, and read back as the texts the dialog shows.
#ifndef TAMARIND_TESTS_PROCEDURES_PARAM_LIST_SUPPORT_H_
#define TAMARIND_TESTS_PROCEDURES_PARAM_LIST_SUPPORT_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "catalog/proc_param_list.h"

namespace tamarind::testing {

struct ParamSpec {
  int16_t sqlType;
  std::string name;
  const char* value = nullptr;  // stored with ParseValue; null: no value
  int32_t precision = 10;
  int16_t scale = 0;
};

// Owns a list (plug-in allocator) for the life of the scope.
class ScopedParamList {
 public:
  ScopedParamList(std::initializer_list<ParamSpec> specs) {
    InitList(&list_);
    for (const ParamSpec& shape : specs) {
      ProcParam* param = NewParam(shape.sqlType, shape.precision, shape.scale, shape.name.c_str());
      if (shape.value != nullptr) {
        EXPECT_EQ(ParseValue(param, shape.value, true), 1) << shape.name << " = " << shape.value;
      }
      EXPECT_EQ(Append(&list_, param), 1);
    }
  }
  ~ScopedParamList() { DestroyList(&list_); }
  ScopedParamList(const ScopedParamList&) = delete;
  ScopedParamList& operator=(const ScopedParamList&) = delete;

  ProcParamList* get() { return &list_; }
  const ProcParamList& operator*() const { return list_; }

 private:
  ProcParamList list_;
};

// The value texts of a list, as FormatValue shows them.
inline std::vector<std::string> ValueTexts(const ProcParamList& list) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < Count(list); ++i) {
    char text[kValueTextSize];
    FormatValue(*Item(list, i), text, sizeof text);
    texts.emplace_back(text);
  }
  return texts;
}

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_PROCEDURES_PARAM_LIST_SUPPORT_H_
