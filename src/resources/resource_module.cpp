#include "resources/resource_module.h"

#include <cstring>
#include <initializer_list>

#include "support/bounded_text.h"

namespace tamarind {
namespace {

// GetResDllVersion takes no argument and answers a 32-bit value.
#if defined(_WIN32)
typedef DWORD(WINAPI* ResDllVersionFn)();
constexpr char kPathSeparator = '\\';
#else
typedef DWORD(TAMARIND_WINAPI* ResDllVersionFn)();
constexpr char kPathSeparator = '/';
#endif

// Working buffers: the plug-in's own path, the language value.
constexpr int kModulePathSize = 771;
constexpr int kLanguageSize = 257;

bool IsSingleByteLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Copies [begin, end) into a kPathPartSize buffer, cut on a character boundary so that at
// most kPathPartSize - 1 bytes are taken.
void CopyPart(char* destination, const char* begin, const char* end) {
  if (destination == nullptr) return;
  const char* cut = begin;
  while (cut < end) {
    const char* next = platform::CharNextA(cut);
    if (next == cut || next > end || next - begin > kPathPartSize - 1) break;
    cut = next;
  }
  std::memcpy(destination, begin, cut - begin);
  destination[cut - begin] = '\0';
}

// Appends `text` to `path` without passing pathSize - 1 characters.
void Append(char* path, int pathSize, const char* text) {
  size_t used = std::strlen(path);
  CopyBoundedText(path + used, static_cast<size_t>(pathSize) - used, text);
}

}  // namespace

void SplitPath(const char* path, char* drive, char* directory, char* baseName, char* extension) {
  for (char* part : {drive, directory, baseName, extension}) {
    if (part != nullptr) part[0] = '\0';
  }
  if (path == nullptr) return;
  const char* rest = path;
  if (IsSingleByteLetter(path[0]) && path[1] == ':') {
    CopyPart(drive, path, path + 2);
    rest = path + 2;
  }
  // Only single-byte characters can be separators: a trail byte of a multi-byte character
  // may have the value of '\' in some code pages.
  const char* lastSeparator = nullptr;
  const char* lastDot = nullptr;
  const char* end = rest;
  while (*end != '\0') {
    const char* next = platform::CharNextA(end);
    if (next == end) break;
    if (next - end == 1) {
      if (*end == '\\' || *end == '/') {
        lastSeparator = end;
        lastDot = nullptr;
      } else if (*end == '.') {
        lastDot = end;
      }
    }
    end = next;
  }
  const char* name = rest;
  if (lastSeparator != nullptr) {
    CopyPart(directory, rest, lastSeparator + 1);
    name = lastSeparator + 1;
  }
  if (lastDot != nullptr) {
    CopyPart(baseName, name, lastDot);
    CopyPart(extension, lastDot, end);
  } else {
    CopyPart(baseName, name, end);
  }
}

void MakePath(char* path, int pathSize, const char* drive, const char* directory,
              const char* baseName, const char* extension) {
  if (path == nullptr || pathSize <= 0) return;
  path[0] = '\0';
  if (drive != nullptr) Append(path, pathSize, drive);
  if (directory != nullptr && directory[0] != '\0') {
    Append(path, pathSize, directory);
    char last = directory[std::strlen(directory) - 1];
    if (last != '\\' && last != '/') {
      const char separator[2] = {kPathSeparator, '\0'};
      Append(path, pathSize, separator);
    }
  }
  if (baseName != nullptr) Append(path, pathSize, baseName);
  if (extension != nullptr && extension[0] != '\0') {
    if (extension[0] != '.') Append(path, pathSize, ".");
    Append(path, pathSize, extension);
  }
}

bool ReadLanguageSetting(char* buffer) {
  return platform::GetProfileStringA("intl", "sLanguage", "", buffer, kLanguageSize) > 0;
}

HMODULE LoadVerifiedModule(const char* path) {
  UINT previousMode = platform::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = platform::LoadLibraryA(path);
  platform::SetErrorMode(previousMode);
  if (module == nullptr) return nullptr;
  auto version = reinterpret_cast<ResDllVersionFn>(
      reinterpret_cast<void (*)()>(platform::GetProcAddress(module, "GetResDllVersion")));
  if (version == nullptr || version() != kResourceModuleVersion) {
    platform::FreeLibrary(module);
    return nullptr;
  }
  return module;
}

HMODULE LoadResourceModule(HMODULE pluginModule, const char* prefix, HMODULE* slot) {
  if (*slot != nullptr) return *slot;

  char ownPath[kModulePathSize] = "";
  if (platform::GetModuleFileNameA(pluginModule, ownPath, kModulePathSize) == 0) {
    ownPath[0] = '\0';
  }
  platform::OemToCharA(ownPath, ownPath);
  char drive[kPathPartSize];
  char directory[kPathPartSize];
  SplitPath(ownPath, drive, directory, nullptr, nullptr);

  char language[kLanguageSize];
  // Without the plug-in's own directory the name would be looked for on the search path;
  // the resource module is only ever taken from beside the plug-in.
  if (!ReadLanguageSetting(language) || directory[0] == '\0') {
    *slot = nullptr;
    return pluginModule;
  }
  // Only the first two characters of the language count: DEU and DEN both select DE.
  const char* cut = platform::CharNextA(platform::CharNextA(language));
  language[cut - language] = '\0';

  char baseName[kPathPartSize] = "";
  Append(baseName, kPathPartSize, prefix);
  Append(baseName, kPathPartSize, language);
  char modulePath[kModulePathSize];
  MakePath(modulePath, kModulePathSize, drive, directory, baseName, ".dll");

  *slot = LoadVerifiedModule(modulePath);
  return *slot != nullptr ? *slot : pluginModule;
}

}  // namespace tamarind
