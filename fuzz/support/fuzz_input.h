// The bytes of one fuzz input read front to back as the values a target decodes from them.
// Reading past the end yields zeros and empty texts, so every input decodes to something.
#ifndef TAMARIND_FUZZ_SUPPORT_FUZZ_INPUT_H_
#define TAMARIND_FUZZ_SUPPORT_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tamarind::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return position_ >= size_; }

  uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }
  // A number below `bound` (1 to 256) from one byte.
  size_t Below(size_t bound) { return Byte() % bound; }

  // sizeof(T) raw bytes in host order, missing bytes zero.
  template <typename T>
  T Raw() {
    unsigned char bytes[sizeof(T)] = {};
    for (unsigned char& byte : bytes) byte = Byte();
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  // The bytes up to the next line feed (which is consumed, not returned) or the end. A NUL
  // byte is kept: where the text is used as a C string it ends there.
  std::string Line() {
    std::string line;
    while (!Empty()) {
      char c = static_cast<char>(data_[position_++]);
      if (c == '\n') break;
      line.push_back(c);
    }
    return line;
  }

  // Everything not read yet.
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(data_ + position_), size_ - position_);
    position_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace tamarind::fuzz

#endif  // TAMARIND_FUZZ_SUPPORT_FUZZ_INPUT_H_
