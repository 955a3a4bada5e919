// The shipped kvale.dll files as a host sees them on disk: two plain C exports and imports from
// the system, the C runtime and lsapi.dll alone. The DLL beside this program is read, and the
// other architecture's when KVALE_OTHER_DLL names it (a Windows path, or a Unix one under Wine).
#include <windows.h>

#include <ctype.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pe_tables.h"

namespace {

// gdi32 and ole32 for the wallpaper: its pictures are DIB sections, and the system's imaging
// component is created through COM (so windowscodecs.dll itself is never imported).
const char* const AllowedDlls[] = {"kernel32.dll", "user32.dll", "shell32.dll", "gdi32.dll",
                                   "ole32.dll",    "lsapi.dll", "msvcrt.dll"};
const char* const HostServices[] = {"GetRCBool",        "GetRCInt", "GetRCString",
                                    "GetRCLine",        "LCOpen",   "LCReadNextConfig",
                                    "LCClose",          "AddBangCommand",
                                    "RemoveBangCommand", "LSExecute"};

std::string lowerCase(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

template <size_t N>
bool listed(const char* const (&names)[N], const std::string& name) {
  for (const char* entry : names) {
    if (name == entry) return true;
  }
  return false;
}

// The kvale.dll this program runs with: the module loaded in this process.
std::string ownDllPath() {
  HMODULE module = GetModuleHandleA("kvale.dll");
  if (module == NULL) module = LoadLibraryA("kvale.dll");
  char path[MAX_PATH];
  if (module == NULL) return "";
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  if (length == 0 || length >= sizeof path) return "";
  return std::string(path, length);
}

// KVALE_OTHER_DLL as a path this program can open; empty when not set.
std::string otherDllPath() {
  const char* value = getenv("KVALE_OTHER_DLL");
  if (value == nullptr || *value == 0) return "";
  std::string path = value;
  if (path[0] == '/') {  // Wine maps the Unix root to drive Z:
    std::replace(path.begin(), path.end(), '/', '\\');
    path = "Z:" + path;
  }
  return path;
}

#ifdef _WIN64
const uint16_t OwnMachine = IMAGE_FILE_MACHINE_AMD64;
const uint16_t OtherMachine = IMAGE_FILE_MACHINE_I386;
#else
const uint16_t OwnMachine = IMAGE_FILE_MACHINE_I386;
const uint16_t OtherMachine = IMAGE_FILE_MACHINE_AMD64;
#endif

struct ShippedDll {
  const char* name;
  std::string (*path)();
  uint16_t machine;
};

// Cases are named by their name in test output.
void PrintTo(const ShippedDll& c, std::ostream* out) { *out << c.name; }

const ShippedDll ShippedDlls[] = {
    {"BesideThisProgram", ownDllPath, OwnMachine},
    {"OtherArchitecture", otherDllPath, OtherMachine},
};

class BinaryTablesTest : public ::testing::TestWithParam<ShippedDll> {
 protected:
  void SetUp() override {
    path = GetParam().path();
    if (path.empty() && GetParam().path == otherDllPath) {
      GTEST_SKIP() << "KVALE_OTHER_DLL is not set";
    }
    ASSERT_FALSE(path.empty()) << "kvale.dll could not be located";
    std::string error;
    ASSERT_TRUE(readPeFile(path, &tables, &error)) << path << ": " << error;
  }

  std::string path;
  PeTables tables;
};

TEST_P(BinaryTablesTest, IsADllOfItsArchitecture) {
  EXPECT_TRUE(tables.isDll) << path;
  EXPECT_EQ(GetParam().machine, tables.machine) << path;
}

// Exactly the two entry points, by their plain names (no leading underscore, no @n on i686).
TEST_P(BinaryTablesTest, ExportsExactlyTheTwoEntryPointsByPlainName) {
  std::vector<std::string> names = tables.exports;
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"initModuleEx", "quitModule"}), names) << path;
  EXPECT_EQ(0u, tables.exportsByOrdinalOnly) << path;
}

// Only the system, the C runtime and the host; nothing loaded late.
TEST_P(BinaryTablesTest, ImportsOnlySystemRuntimeAndHost) {
  bool host = false;
  for (const PeImportedDll& dll : tables.imports) {
    std::string name = lowerCase(dll.dll);
    EXPECT_TRUE(listed(AllowedDlls, name)) << path << " imports " << dll.dll;
    if (name == "lsapi.dll") host = true;
  }
  EXPECT_TRUE(host) << path << " does not import lsapi.dll";
  EXPECT_EQ(std::vector<std::string>{}, tables.delayImportDlls) << path;
}

// Every host service it uses is one of the ten, imported by name.
TEST_P(BinaryTablesTest, HostImportsAreAmongTheTenServices) {
  for (const PeImportedDll& dll : tables.imports) {
    if (lowerCase(dll.dll) != "lsapi.dll") continue;
    EXPECT_FALSE(dll.functions.empty()) << path;
    for (const std::string& function : dll.functions) {
      EXPECT_TRUE(listed(HostServices, function)) << path << " imports lsapi.dll!" << function;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, BinaryTablesTest, ::testing::ValuesIn(ShippedDlls),
                         [](const ::testing::TestParamInfo<ShippedDll>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
