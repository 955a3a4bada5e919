// Reads the tables from the file's bytes, with every offset checked against the file size.
#include "harness/pe_tables.h"

#include <stdio.h>
#include <string.h>

namespace {

// Parses a PE image from disk into a PeTables without loading it. readPeFile reads the file into
// an Image, walks the headers, collects the section table, then runs the import, delay import and
// export readers in that order. Those readers follow addresses relative to the image base, which
// rvaOffset turns into file offsets through the sections, so the sections must be filled first.
// Table loops end at a zero entry or a stated count, and the limits here keep a table without an
// end from running on.
enum { LargestImage = 64 * 1024 * 1024, LongestName = 512, MostEntries = 65536 };

// Shared by the readers below. While sections is empty no relative address resolves; is64 selects
// the width of import thunks.
struct Image {
  std::vector<unsigned char> bytes;
  std::vector<IMAGE_SECTION_HEADER> sections;
  bool is64 = false;
};

// Appends to bytes in chunks; an empty file counts as unreadable.
bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (bytes->size() + got > LargestImage) break;
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  fclose(file);
  return !bytes->empty();
}

template <class T>
bool readAt(const Image& image, uint64_t offset, T* out) {
  // Compares by subtraction, so a huge offset cannot wrap past the check: with 100 bytes, a 4-byte
  // read at 98 leaves 2 and fails.
  if (offset > image.bytes.size() || image.bytes.size() - offset < sizeof(T)) return false;
  memcpy(out, image.bytes.data() + offset, sizeof(T));
  return true;
}

// File offset of an address relative to the image base, or false when no section holds it.
bool rvaOffset(const Image& image, uint32_t rva, uint64_t* offset) {
  for (const IMAGE_SECTION_HEADER& section : image.sections) {
    // Either size can be the larger: raw data is padded to the file alignment, while a virtual
    // size beyond it is memory filled with zeros.
    uint32_t size = section.Misc.VirtualSize > section.SizeOfRawData ? section.Misc.VirtualSize
                                                                      : section.SizeOfRawData;
    if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size) {
      // With VirtualAddress 0x1000, SizeOfRawData 0x400 and PointerToRawData 0x600, rva 0x1234
      // gives offset 0x834. If VirtualSize is 0x500, rva 0x1450 lies in the section but has no
      // bytes in the file.
      uint64_t inSection = rva - section.VirtualAddress;
      if (inSection >= section.SizeOfRawData) return false;  // zero-filled, not in the file
      *offset = (uint64_t)section.PointerToRawData + inSection;
      return true;
    }
  }
  return false;
}

template <class T>
bool readRva(const Image& image, uint32_t rva, T* out) {
  uint64_t offset;
  return rvaOffset(image, rva, &offset) && readAt(image, offset, out);
}

// Succeeds only when a terminating zero is found, so the longest name accepted is 511 characters.
// On failure name may hold a partial string.
bool readName(const Image& image, uint32_t rva, std::string* name) {
  uint64_t offset;
  if (!rvaOffset(image, rva, &offset)) return false;
  name->clear();
  for (uint64_t i = offset; i < image.bytes.size() && name->size() < LongestName; ++i) {
    if (image.bytes[i] == 0) return true;
    *name += (char)image.bytes[i];
  }
  return false;
}

// Walks a thunk array up to its zero entry, appending one string per import. Entries are 8 bytes
// wide in a 64-bit image and 4 in a 32-bit one, with the ordinal flag in the top bit.
bool readThunkNames(const Image& image, uint32_t thunkRva, std::vector<std::string>* names) {
  for (int i = 0; i < MostEntries; ++i) {
    uint64_t thunk;
    uint64_t ordinalFlag;
    if (image.is64) {
      if (!readRva(image, thunkRva + (uint32_t)i * 8, &thunk)) return false;
      ordinalFlag = IMAGE_ORDINAL_FLAG64;
    } else {
      uint32_t thunk32;
      if (!readRva(image, thunkRva + (uint32_t)i * 4, &thunk32)) return false;
      thunk = thunk32;
      ordinalFlag = IMAGE_ORDINAL_FLAG32;
    }
    if (thunk == 0) return true;
    if (thunk & ordinalFlag) {
      // An import by ordinal has no name to read; the low 16 bits are the ordinal, so 0x80000010
      // in a 32-bit image becomes "#16".
      names->push_back("#" + std::to_string((unsigned)(thunk & 0xffff)));
      continue;
    }
    std::string name;
    if (!readName(image, (uint32_t)thunk + 2, &name)) return false;  // after the 16-bit hint
    names->push_back(name);
  }
  return false;
}

bool readImports(const Image& image, const IMAGE_DATA_DIRECTORY& dir, PeTables* tables) {
  // A zero address means the image has no such table, which is not an error.
  if (dir.VirtualAddress == 0) return true;
  for (int i = 0; i < MostEntries; ++i) {
    IMAGE_IMPORT_DESCRIPTOR entry;
    if (!readRva(image, dir.VirtualAddress + (uint32_t)(i * sizeof entry), &entry)) return false;
    if (entry.Name == 0 && entry.FirstThunk == 0) return true;
    PeImportedDll dll;
    if (!readName(image, entry.Name, &dll.dll)) return false;
    // The loader overwrites the FirstThunk array with addresses, and a bound image already holds
    // them on disk, so the original array is preferred when present.
    uint32_t names = entry.OriginalFirstThunk != 0 ? entry.OriginalFirstThunk : entry.FirstThunk;
    if (!readThunkNames(image, names, &dll.functions)) return false;
    tables->imports.push_back(dll);
  }
  return false;
}

// Collects only the DLL names, not the functions, and ends at a descriptor whose name address is
// zero.
bool readDelayImports(const Image& image, const IMAGE_DATA_DIRECTORY& dir, PeTables* tables) {
  if (dir.VirtualAddress == 0) return true;
  struct DelayDescriptor {
    uint32_t attributes, dllNameRva, moduleHandleRva, iatRva, nameTableRva, boundIatRva,
        unloadIatRva, timeStamp;
  };
  for (int i = 0; i < MostEntries; ++i) {
    DelayDescriptor entry;
    if (!readRva(image, dir.VirtualAddress + (uint32_t)(i * sizeof entry), &entry)) return false;
    if (entry.dllNameRva == 0) return true;
    std::string name;
    if (!readName(image, entry.dllNameRva, &name)) return false;
    tables->delayImportDlls.push_back(name);
  }
  return false;
}

bool readExports(const Image& image, const IMAGE_DATA_DIRECTORY& dir, PeTables* tables) {
  if (dir.VirtualAddress == 0) return true;
  IMAGE_EXPORT_DIRECTORY exports;
  if (!readRva(image, dir.VirtualAddress, &exports)) return false;
  if (!readName(image, exports.Name, &tables->exportedName)) return false;
  if (exports.NumberOfNames > MostEntries) return false;
  for (uint32_t i = 0; i < exports.NumberOfNames; ++i) {
    uint32_t nameRva;
    if (!readRva(image, exports.AddressOfNames + i * 4, &nameRva)) return false;
    std::string name;
    if (!readName(image, nameRva, &name)) return false;
    tables->exports.push_back(name);
  }
  // Guards the unsigned subtraction, since several names may share one function. 10 functions and
  // 7 names give 3.
  if (exports.NumberOfFunctions > exports.NumberOfNames) {
    tables->exportsByOrdinalOnly = exports.NumberOfFunctions - exports.NumberOfNames;
  }
  return true;
}

}  // namespace

// On false, tables may be partly filled, because it is reset first and then written as parsing
// proceeds.
bool readPeFile(const std::string& path, PeTables* tables, std::string* error) {
  Image image;
  *tables = PeTables();
  if (!readWholeFile(path, &image.bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  IMAGE_DOS_HEADER dos;
  uint32_t signature;
  IMAGE_FILE_HEADER header;
  // The order matters: a negative e_lfanew becomes a huge offset and fails at the signature,
  // before 4 is added to it.
  if (!readAt(image, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
      !readAt(image, (uint64_t)dos.e_lfanew, &signature) || signature != IMAGE_NT_SIGNATURE ||
      !readAt(image, (uint64_t)dos.e_lfanew + 4, &header)) {
    *error = path + " has no PE headers";
    return false;
  }
  tables->machine = header.Machine;
  tables->isDll = (header.Characteristics & IMAGE_FILE_DLL) != 0;
  uint64_t optionalAt = (uint64_t)dos.e_lfanew + 4 + sizeof header;
  uint16_t magic;
  // The magic is read alone because it decides which optional header layout applies.
  if (!readAt(image, optionalAt, &magic)) {
    *error = path + " has no optional header";
    return false;
  }
  IMAGE_DATA_DIRECTORY importDir = {}, exportDir = {}, delayDir = {};
  if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    IMAGE_OPTIONAL_HEADER64 optional;
    if (!readAt(image, optionalAt, &optional)) return false;
    image.is64 = true;
    importDir = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    exportDir = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    delayDir = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  } else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    IMAGE_OPTIONAL_HEADER32 optional;
    if (!readAt(image, optionalAt, &optional)) return false;
    importDir = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    exportDir = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    delayDir = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  } else {
    *error = path + ": unknown optional header";
    return false;
  }
  // Uses the size stated in the file header, not that of the structure, to find where the section
  // table begins.
  uint64_t sectionsAt = optionalAt + header.SizeOfOptionalHeader;
  for (int i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER section;
    if (!readAt(image, sectionsAt + (uint64_t)i * sizeof section, &section)) {
      *error = path + ": section table cut short";
      return false;
    }
    image.sections.push_back(section);
  }
  if (!readImports(image, importDir, tables)) {
    *error = path + ": bad import table";
    return false;
  }
  if (!readDelayImports(image, delayDir, tables)) {
    *error = path + ": bad delay import table";
    return false;
  }
  if (!readExports(image, exportDir, tables)) {
    *error = path + ": bad export table";
    return false;
  }
  return true;
}
