// Choosing the language resource module: the file beside the plug-in named by the first two
// characters of the user's language, accepted only with the right version, never found on a
// search path; and the start and end of the plug-in's use around it.
#include "resources/resource_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/posix/automation.h"
#include "plugin/lifetime.h"
#include "odbc/logon.h"
#include "resources/resource_instance.h"
#include "support/temp_dir.h"

namespace tamarind {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

std::string LoadString(HINSTANCE instance, unsigned id) {
  char text[256];
  platform::LoadStringA(instance, id, text, sizeof text);
  return text;
}

// A directory that stands for the plug-in's own: a library in it plays the plug-in module
// (a copy of the English resource module, so that it carries the built-in texts), next to
// the language modules a test puts there. The user profile lives in a second directory.
class ResourceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_path_ = plugin_dir_.Copy(TAMARIND_MODULE_EN, "libtamarind_odbc.so");
    plugin_module_ = platform::LoadLibraryA(plugin_path_.c_str());
    ASSERT_NE(plugin_module_, nullptr);
    libraries_before_ = platform::posix::LoadedLibraryCount();
  }
  void TearDown() override { platform::FreeLibrary(plugin_module_); }

  void SetLanguage(const std::string& value) {
    windir_.Write("win.ini", "[intl]\nsLanguage=" + value + "\n");
  }
  void AddModule(const char* builtFile, const std::string& name) {
    plugin_dir_.Copy(builtFile, name);
  }

  TempDir plugin_dir_;
  TempDir windir_;
  ScopedEnv windir_env_{"TAMARIND_WINDIR", windir_.path()};
  std::string plugin_path_;
  HMODULE plugin_module_ = nullptr;
  int libraries_before_ = 0;
};

TEST_F(ResourceModuleTest, WithoutLanguageTheBuiltInResourcesServe) {
  AddModule(TAMARIND_TEST_MODULE_DE, "QRX4ODDE.dll");
  for (const char* profile : {"", "[intl]\nsLanguage=\n", "[intl]\niCountry=49\n"}) {
    windir_.Write("win.ini", profile);
    HMODULE slot = nullptr;
    EXPECT_EQ(LoadResourceModule(plugin_module_, kResourceModulePrefix, &slot), plugin_module_);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(platform::posix::LoadedLibraryCount(), libraries_before_);
  }
  EXPECT_EQ(LoadString(plugin_module_, 100), "ODBC - ");
}

TEST_F(ResourceModuleTest, FirstTwoCharactersOfTheLanguageSelectTheModule) {
  AddModule(TAMARIND_TEST_MODULE_DE, "QRX4ODDE.dll");
  for (const char* language : {"DEU", "DEN", "DE"}) {
    SetLanguage(language);
    HMODULE slot = nullptr;
    HMODULE instance = LoadResourceModule(plugin_module_, kResourceModulePrefix, &slot);
    ASSERT_NE(slot, nullptr) << language;
    EXPECT_EQ(instance, slot);
    EXPECT_EQ(LoadString(instance, 100), "ODBC-Quelle - ");
    char path[300];
    platform::GetModuleFileNameA(slot, path, sizeof path);
    EXPECT_EQ(std::string(path), plugin_dir_.File("QRX4ODDE.dll"));
    platform::FreeLibrary(slot);
  }
}

TEST_F(ResourceModuleTest, ModuleWithAnotherVersionIsUnloadedAndIgnored) {
  AddModule(TAMARIND_TEST_MODULE_FR, "QRX4ODFR.dll");
  SetLanguage("FRA");
  HMODULE slot = reinterpret_cast<HMODULE>(0);
  EXPECT_EQ(LoadResourceModule(plugin_module_, kResourceModulePrefix, &slot), plugin_module_);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(platform::posix::LoadedLibraryCount(), libraries_before_);
}

TEST_F(ResourceModuleTest, LibraryWithoutVersionFunctionIsIgnored) {
  // The plug-in module itself has a version function; a library without one is refused.
  std::string other = plugin_dir_.Copy(TAMARIND_PLUGIN_PATH, "QRX4ODES.dll");
  SetLanguage("ESP");
  HMODULE slot = nullptr;
  EXPECT_EQ(LoadResourceModule(plugin_module_, kResourceModulePrefix, &slot), plugin_module_);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(platform::posix::LoadedLibraryCount(), libraries_before_);
}

TEST_F(ResourceModuleTest, ModuleIsLookedForOnlyBesideThePlugin) {
  // The module lies in the working directory and on the library path, not beside the plug-in.
  TempDir elsewhere;
  elsewhere.Copy(TAMARIND_TEST_MODULE_DE, "QRX4ODDE.dll");
  ScopedEnv libraryPath("LD_LIBRARY_PATH", elsewhere.path());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  SetLanguage("DEU");
  HMODULE slot = nullptr;
  HMODULE instance = LoadResourceModule(plugin_module_, kResourceModulePrefix, &slot);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(instance, plugin_module_);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(ResourceModuleTest, LoadsWithoutErrorBoxesAndRestoresTheErrorMode) {
  AddModule(TAMARIND_TEST_MODULE_DE, "QRX4ODDE.dll");
  SetLanguage("DEU");
  platform::SetErrorMode(0);
  size_t seen = platform::posix::ErrorModesSeenByLoadLibrary().size();
  HMODULE slot = nullptr;
  LoadResourceModule(plugin_module_, kResourceModulePrefix, &slot);
  ASSERT_NE(slot, nullptr);
  auto modes = platform::posix::ErrorModesSeenByLoadLibrary();
  ASSERT_EQ(modes.size(), seen + 1);
  EXPECT_EQ(modes.back(), 0x8001u);
  EXPECT_EQ(platform::posix::CurrentErrorMode(), 0u);

  // A slot that already holds a module is returned as it is: no second load.
  EXPECT_EQ(LoadResourceModule(plugin_module_, kResourceModulePrefix, &slot), slot);
  EXPECT_EQ(platform::posix::ErrorModesSeenByLoadLibrary().size(), seen + 1);
  platform::FreeLibrary(slot);
}

TEST_F(ResourceModuleTest, InitTermInitReloadsAndStringsFollow) {
  AddModule(TAMARIND_TEST_MODULE_DE, "QRX4ODDE.dll");
  SetLanguage("DEU");
  ResourceState saved = Resources();
  LibraryEntry(plugin_module_, 1, nullptr);
  char text[256];

  // Term without a module loaded frees nothing.
  Resources().resourceModule = nullptr;
  TermPhysicalDatabase();
  EXPECT_EQ(platform::posix::LoadedLibraryCount(), libraries_before_);

  LentConnection().handle = reinterpret_cast<SQLHDBC>(0x1234);
  LentConnection().borrowers = 3;
  InitPhysicalDatabase();
  EXPECT_EQ(LentConnection().handle, nullptr);
  EXPECT_EQ(LentConnection().borrowers, 0);
  ASSERT_NE(Resources().resourceModule, nullptr);
  HMODULE first = Resources().resourceModule;
  LoadPluginString(100, text, sizeof text);
  EXPECT_STREQ(text, "ODBC-Quelle - ");

  // A second init keeps the loaded module.
  InitPhysicalDatabase();
  EXPECT_EQ(Resources().resourceModule, first);
  EXPECT_EQ(platform::posix::LoadedLibraryCount(), libraries_before_ + 1);

  TermPhysicalDatabase();
  EXPECT_EQ(Resources().resourceModule, nullptr);
  EXPECT_EQ(platform::posix::LoadedLibraryCount(), libraries_before_);
  LoadPluginString(100, text, sizeof text);
  EXPECT_STREQ(text, "ODBC - ");

  InitPhysicalDatabase();
  ASSERT_NE(Resources().resourceModule, nullptr);
  LoadPluginString(100, text, sizeof text);
  EXPECT_STREQ(text, "ODBC-Quelle - ");
  TermPhysicalDatabase();
  Resources() = saved;
}

TEST(SplitPath, Cases) {
  struct Case {
    const char* path;
    const char* drive;
    const char* directory;
    const char* base;
    const char* extension;
  } cases[] = {
      {"C:\\PROGRAMS\\REPORTS\\TAMODBC.DLL", "C:", "\\PROGRAMS\\REPORTS\\", "TAMODBC", ".DLL"},
      {"/usr/lib/tamarind/libtamarind_odbc.so", "", "/usr/lib/tamarind/", "libtamarind_odbc",
       ".so"},
      {"plugin", "", "", "plugin", ""},
      {"dir.d/file", "", "dir.d/", "file", ""},
      {"a/b.c.d", "", "a/", "b.c", ".d"},
      {"C:name.ext", "C:", "", "name", ".ext"},
      {"1:x", "", "", "1:x", ""},
      {"/dir/", "", "/dir/", "", ""},
      {"", "", "", "", ""},
      // A multi-byte character is stepped over whole.
      {"/d\xC3\xB6r/f\xC3\xBCr.txt", "", "/d\xC3\xB6r/", "f\xC3\xBCr", ".txt"},
  };
  for (const Case& c : cases) {
    char drive[kPathPartSize], directory[kPathPartSize], base[kPathPartSize],
        extension[kPathPartSize];
    SplitPath(c.path, drive, directory, base, extension);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(directory, c.directory) << c.path;
    EXPECT_STREQ(base, c.base) << c.path;
    EXPECT_STREQ(extension, c.extension) << c.path;
  }
}

TEST(SplitPath, LongPartsAreCutToFit) {
  std::string path = "/" + std::string(400, 'd') + "/" + std::string(300, 'b') + "." +
                     std::string(300, 'e');
  char directory[kPathPartSize], base[kPathPartSize], extension[kPathPartSize];
  SplitPath(path.c_str(), nullptr, directory, base, extension);
  EXPECT_EQ(std::strlen(directory), 255u);
  EXPECT_EQ(std::strlen(base), 255u);
  EXPECT_EQ(std::strlen(extension), 255u);
  EXPECT_EQ(extension[0], '.');
}

TEST(MakePath, JoinsPartsAndStaysInItsBuffer) {
  char path[64];
  MakePath(path, sizeof path, "C:", "\\DIR\\", "QRX4ODDE", ".dll");
  EXPECT_STREQ(path, "C:\\DIR\\QRX4ODDE.dll");
  MakePath(path, sizeof path, "", "/dir", "name", "dll");
  EXPECT_STREQ(path, "/dir/name.dll");
  char small[8];
  MakePath(small, sizeof small, "", "/directory/", "name", ".dll");
  EXPECT_STREQ(small, "/direct");
}

}  // namespace
}  // namespace tamarind
