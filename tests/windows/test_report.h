// The report of the Windows test programs, which run under wine without a test framework:
// each case prints "ok NAME" or "not ok NAME" followed by its failed checks, and
// run-wine-tests counts those lines. The exit status is 1 when any case failed.
#ifndef TAMARIND_TESTS_WINDOWS_TEST_REPORT_H_
#define TAMARIND_TESTS_WINDOWS_TEST_REPORT_H_

#include <cstdio>
#include <string>
#include <vector>

namespace tamarind::wintest {

inline int& FailedCases() {
  static int failed = 0;
  return failed;
}

// Appended to every case name, to tell runs of the same program under different settings.
inline std::string& CaseSuffix() {
  static std::string suffix;
  return suffix;
}

// One case: its checks are collected and the case line is printed when it ends.
class TestCase {
 public:
  explicit TestCase(std::string name) : name_(std::move(name)) {}
  ~TestCase() {
    std::printf("%s %s%s\n", failures_.empty() ? "ok" : "not ok", name_.c_str(),
                CaseSuffix().c_str());
    for (const std::string& failure : failures_) std::printf("    %s\n", failure.c_str());
    if (!failures_.empty()) ++FailedCases();
    std::fflush(stdout);
  }
  TestCase(const TestCase&) = delete;
  TestCase& operator=(const TestCase&) = delete;

  // Records a failure described by `what` unless `condition` holds; returns `condition`.
  bool Expect(bool condition, const std::string& what) {
    if (!condition) failures_.push_back(what);
    return condition;
  }
  template <typename A, typename B>
  bool ExpectEqual(const A& actual, const B& expected, const std::string& what) {
    return Expect(actual == expected,
                  what + ": got " + Show(actual) + ", expected " + Show(expected));
  }

 private:
  static std::string Show(const std::string& value) { return "\"" + value + "\""; }
  static std::string Show(const char* value) {
    return value != nullptr ? Show(std::string(value)) : "null";
  }
  template <typename T>
  static std::string Show(const T& value) {
    return std::to_string(value);
  }

  std::string name_;
  std::vector<std::string> failures_;
};

inline int ExitStatus() { return FailedCases() == 0 ? 0 : 1; }

}  // namespace tamarind::wintest

#endif  // TAMARIND_TESTS_WINDOWS_TEST_REPORT_H_
