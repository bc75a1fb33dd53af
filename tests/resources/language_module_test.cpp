// The German language resource module against the plug-in's own resources: a module must
// answer every string the plug-in loads, and every text is formatted with the arguments of
// the English text, so each one needs the same conversions in the same order; its dialogs are
// driven by the same dialog procedures, so they need the same controls. Then the module as
// the user gets it: chosen by sLanguage=DEU, its texts reach the host's messages.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_runner.h"
#include "platform/posix/resource_table.h"
#include "support/temp_dir.h"

namespace tamarind {
namespace {

using resources::DialogControl;
using resources::DialogTemplate;
using resources::ResourceTable;
using testing::ScopedEnv;
using testing::TempDir;

// The %-conversions of a wsprintf format in order, each written out whole (flags, width,
// precision, size and type: "%lu", "%02d"); "%%" is a literal per cent sign, not a conversion.
std::vector<std::string> Conversions(const std::string& text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && std::string("-+ #0123456789.hlL").find(text[end]) !=
                                    std::string::npos) {
      ++end;
    }
    found.push_back(text.substr(i, end - i + 1));
    i = end;
  }
  return found;
}

TEST(Conversions, AreReadWholeAndInOrder) {
  EXPECT_EQ(Conversions("Warning: %lu records.\nProceed?"), std::vector<std::string>{"%lu"});
  EXPECT_EQ(Conversions("%s: %02d of %-5.2G, 100%% done"),
            (std::vector<std::string>{"%s", "%02d", "%-5.2G"}));
  EXPECT_TRUE(Conversions("(%%, _)").empty());
}

class GermanModule : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = dlopen(TAMARIND_MODULE_DE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    table_ = static_cast<const ResourceTable*>(dlsym(module_, TAMARIND_RESOURCE_TABLE_SYMBOL));
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) dlclose(module_);
  }

  void* module_ = nullptr;
  const ResourceTable* table_ = nullptr;
};

TEST_F(GermanModule, HasEveryStringWithTheEnglishConversions) {
  const ResourceTable& english = resources::kBuiltinResources;
  EXPECT_EQ(table_->stringCount, english.stringCount) << "strings the plug-in never loads";
  int translated = 0;
  for (size_t i = 0; i < english.stringCount; ++i) {
    unsigned id = english.strings[i].id;
    const char* german = resources::FindString(*table_, id);
    if (german == nullptr) {
      ADD_FAILURE() << "string " << id << " is missing";
      continue;
    }
    EXPECT_EQ(Conversions(german), Conversions(english.strings[i].text)) << "string " << id;
    if (std::string(german) != english.strings[i].text) ++translated;
  }
  // The texts a person reads (the record-count question and its caption, the error texts, the
  // join option descriptions) are translated; names and codes stay.
  EXPECT_GE(translated, 14);
  EXPECT_STREQ(resources::FindString(*table_, 100), "ODBC - ");
  EXPECT_STREQ(resources::FindString(*table_, 111), "ODBC-Fehler: ");
}

// The same controls as the plug-in's own templates, in the same order (the dialog procedures
// address them by id and the tab order follows it), with the same classes and styles.
TEST_F(GermanModule, DialogsHaveTheEnglishControls) {
  const ResourceTable& english = resources::kBuiltinResources;
  ASSERT_EQ(table_->dialogCount, english.dialogCount);
  for (size_t d = 0; d < english.dialogCount; ++d) {
    const DialogTemplate& expected = english.dialogs[d];
    const DialogTemplate* german = resources::FindDialog(*table_, expected.name);
    ASSERT_NE(german, nullptr) << expected.name;
    EXPECT_EQ(german->style, expected.style) << expected.name;
    EXPECT_STRNE(german->caption, expected.caption) << expected.name;
    ASSERT_EQ(german->controlCount, expected.controlCount) << expected.name;
    for (size_t c = 0; c < expected.controlCount; ++c) {
      const DialogControl& e = expected.controls[c];
      const DialogControl& g = german->controls[c];
      SCOPED_TRACE(std::string(expected.name) + " control " + std::to_string(c) + " \"" +
                   e.text + "\"");
      EXPECT_EQ(g.id, e.id);
      EXPECT_STRCASEEQ(g.className, e.className);
      EXPECT_EQ(g.style, e.style);
      // A control without a label has none in German either.
      EXPECT_EQ(g.text[0] == '\0', e.text[0] == '\0');
      // Inside the dialog.
      EXPECT_LE(g.x + g.cx, german->cx);
      EXPECT_LE(g.y + g.cy, german->cy);
    }
  }
}

// sLanguage=DEU with QRX4ODDE.dll beside the plug-in: the error text of a failed log-on comes
// from the German table.
TEST(GermanLanguage, ChosenByTheUserProfileReachesTheHostsMessages) {
  TempDir pluginDir;
  TempDir windir;
  std::string plugin = pluginDir.Copy(TAMARIND_PLUGIN_PATH, "libtamarind_odbc.so");
  ScopedEnv env("TAMARIND_WINDIR", windir.path());
  const std::string logOn = "tables TamarindNoSuchSource --user nobody --password none";

  testing::HostOutput english = testing::RunHost(logOn, plugin);
  EXPECT_EQ(english.status, 1);
  EXPECT_NE(english.err.find("ODBC error: "), std::string::npos) << english.err;

  pluginDir.Copy(TAMARIND_MODULE_DE, "QRX4ODDE.dll");
  windir.Write("win.ini", "[intl]\nsLanguage=DEU\n");
  testing::HostOutput german = testing::RunHost(logOn, plugin);
  EXPECT_EQ(german.status, 1);
  EXPECT_NE(german.err.find("ODBC-Fehler: "), std::string::npos) << german.err;
}

}  // namespace
}  // namespace tamarind
