// The INI texts that name an icon: ".url" files and folders' desktop.ini.
#include "icons/icon_ini.h"

#include <string.h>

namespace {

enum { LineUnits = IconIniMaxValueUnits + 256 };  // a line kept beyond that is cut

enum Encoding { Utf8, Utf16Le, Utf16Be };

struct Reader {
  const unsigned char* bytes;
  size_t length;
  size_t at;
  Encoding encoding;
};

void startReader(Reader* r, const unsigned char* bytes, size_t length) {
  if (bytes == 0) length = 0;
  if (length > IconIniMaxBytes) length = IconIniMaxBytes;
  r->bytes = bytes;
  r->length = length;
  r->at = 0;
  r->encoding = Utf8;
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    r->encoding = Utf16Le;
    r->at = 2;
  } else if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    r->encoding = Utf16Be;
    r->at = 2;
  } else if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    r->at = 3;
  }
}

// The next UTF-16 unit; -1 at the end. UTF-8 that does not decode is taken byte by byte as
// Latin-1 (the platform reads such files in its 8-bit code page, which keeps ASCII as it is);
// characters beyond the first plane become U+FFFD, which no path rule looks at.
int nextUnit(Reader* r) {
  if (r->encoding != Utf8) {
    if (r->at + 1 >= r->length) return -1;
    unsigned a = r->bytes[r->at], b = r->bytes[r->at + 1];
    r->at += 2;
    return r->encoding == Utf16Le ? static_cast<int>(a | b << 8) : static_cast<int>(b | a << 8);
  }
  if (r->at >= r->length) return -1;
  unsigned c = r->bytes[r->at];
  if (c < 0x80) {
    ++r->at;
    return static_cast<int>(c);
  }
  int extra = c >= 0xC2 && c <= 0xDF ? 1 : (c >= 0xE0 && c <= 0xEF ? 2 : (c >= 0xF0 && c <= 0xF4 ? 3 : 0));
  unsigned code = extra == 1 ? (c & 0x1F) : (extra == 2 ? (c & 0x0F) : (c & 0x07));
  int ok = extra > 0;
  for (int k = 1; ok && k <= extra; ++k) {
    if (r->at + k >= r->length || (r->bytes[r->at + k] & 0xC0) != 0x80) {
      ok = 0;
    } else {
      code = code << 6 | (r->bytes[r->at + k] & 0x3F);
    }
  }
  static const unsigned Lowest[] = {0, 0x80, 0x800, 0x10000};
  if (ok && (code < Lowest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = 0;
  if (!ok) {
    ++r->at;
    return static_cast<int>(c);
  }
  r->at += extra + 1;
  return code >= 0x10000 ? 0xFFFD : static_cast<int>(code);
}

struct Line {
  IconChar text[LineUnits];
  int length;
  int cut;
};

// The next line (without its end); 0 at the end of the text.
int nextLine(Reader* r, Line* line) {
  line->length = 0;
  line->cut = 0;
  int unit = nextUnit(r);
  if (unit < 0) return 0;
  while (unit >= 0 && unit != '\n') {
    if (unit != '\r') {
      if (line->length < LineUnits) {
        line->text[line->length++] = static_cast<IconChar>(unit);
      } else {
        line->cut = 1;
      }
    }
    unit = nextUnit(r);
  }
  return 1;
}

int isBlank(IconChar c) { return c == ' ' || c == '\t'; }

void trim(const IconChar* text, int* start, int* end) {
  while (*start < *end && isBlank(text[*start])) ++*start;
  while (*end > *start && isBlank(text[*end - 1])) --*end;
}

int equalsWord(const IconChar* text, int length, const char* word) {
  int n = static_cast<int>(strlen(word));
  if (n != length) return 0;
  for (int i = 0; i < n; ++i) {
    if (foldIconChar(text[i]) != foldIconChar(static_cast<IconChar>(word[i]))) return 0;
  }
  return 1;
}

// "[name]": gives 1 and the name's bounds.
int sectionName(const Line* line, int* start, int* end) {
  int s = 0, e = line->length;
  trim(line->text, &s, &e);
  if (s >= e || line->text[s] != '[') return 0;
  int close = s + 1;
  while (close < e && line->text[close] != ']') ++close;
  if (close >= e) return 0;
  *start = s + 1;
  *end = close;
  trim(line->text, start, end);
  return 1;
}

// "key=value": the key's and the value's bounds (both trimmed, one pair of quotes taken off).
int keyValue(const Line* line, int* keyStart, int* keyEnd, int* valueStart, int* valueEnd) {
  int s = 0, e = line->length;
  trim(line->text, &s, &e);
  if (s >= e || line->text[s] == ';') return 0;
  int equal = s;
  while (equal < e && line->text[equal] != '=') ++equal;
  if (equal >= e) return 0;
  *keyStart = s;
  *keyEnd = equal;
  trim(line->text, keyStart, keyEnd);
  *valueStart = equal + 1;
  *valueEnd = e;
  trim(line->text, valueStart, valueEnd);
  if (*valueEnd - *valueStart >= 2 && line->text[*valueStart] == '"' &&
      line->text[*valueEnd - 1] == '"') {
    ++*valueStart;
    --*valueEnd;
  }
  return 1;
}

void setValue(IconIniValue* value, const IconChar* text, int length, int cut) {
  value->present = 1;
  value->cut = cut;
  if (length > IconIniMaxValueUnits) {
    length = IconIniMaxValueUnits;
    value->cut = 1;
  }
  memcpy(value->text, text, sizeof(IconChar) * length);
  value->text[length] = 0;
  value->length = length;
}

void clearValue(IconIniValue* value) {
  value->present = 0;
  value->cut = 0;
  value->length = 0;
  value->text[0] = 0;
}

int base64Value(IconChar c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// UTF-7 (the platform's spelling of [InternetShortcut.W] values) decoded in place; gives the new
// length.
int decodeUtf7(IconChar* text, int length) {
  int out = 0;
  int i = 0;
  while (i < length) {
    if (text[i] != '+') {
      text[out++] = text[i++];
      continue;
    }
    ++i;
    if (i < length && text[i] == '-') {
      text[out++] = '+';
      ++i;
      continue;
    }
    uint32_t bits = 0;
    int count = 0;
    while (i < length && base64Value(text[i]) >= 0) {
      bits = (bits << 6 | static_cast<uint32_t>(base64Value(text[i]))) & 0xFFFFFF;
      count += 6;
      ++i;
      if (count >= 16) {
        count -= 16;
        text[out++] = static_cast<IconChar>(bits >> count & 0xFFFF);
      }
    }
    if (i < length && text[i] == '-') ++i;
  }
  return out;
}

int readIndex(const IconChar* text, int length, int* value) {
  int i = 0, negative = 0;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i] == '-', ++i;
  int64_t v = 0;
  int digits = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    if (v < 100000000000ll) v = v * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0) return 0;
  if (negative) v = -v;
  if (v > 2147483647ll) v = 2147483647ll;
  if (v < -2147483647ll - 1) v = -2147483647ll - 1;
  *value = static_cast<int>(v);
  return 1;
}

// One pass over the text, calling `visit` for every key of the sections named `sections`
// (null-terminated list); the value is UTF-7-decoded in a section whose index is `utf7Section`.
typedef void (*Visit)(void* context, int section, const IconChar* key, int keyLength,
                      IconChar* value, int valueLength, int cut);

int scanIni(const unsigned char* bytes, size_t length, const char* const* sections,
            int utf7Section, Visit visit, void* context, Line* line) {
  Reader reader;
  startReader(&reader, bytes, length);
  int current = -1;
  int found = 0;
  while (nextLine(&reader, line)) {
    int s, e;
    if (sectionName(line, &s, &e)) {
      current = -1;
      for (int i = 0; sections[i] != 0; ++i) {
        if (equalsWord(line->text + s, e - s, sections[i])) current = i;
      }
      if (current >= 0) found = 1;
      continue;
    }
    if (current < 0) continue;
    int ks, ke, vs, ve;
    if (!keyValue(line, &ks, &ke, &vs, &ve)) continue;
    int valueLength = ve - vs;
    if (current == utf7Section) valueLength = decodeUtf7(line->text + vs, valueLength);
    visit(context, current, line->text + ks, ke - ks, line->text + vs, valueLength, line->cut);
  }
  return found;
}

const char* const UrlSections[] = {"InternetShortcut", "InternetShortcut.W", 0};
const char* const FolderSections[] = {".ShellClassInfo", 0};

struct UrlRead {
  UrlFileIcon* out;
  int iconFileWide;  // the icon file came from the .W section
  int urlWide;
};

void visitUrl(void* context, int section, const IconChar* key, int keyLength, IconChar* value,
              int valueLength, int cut) {
  UrlRead* read = static_cast<UrlRead*>(context);
  int wide = section == 1;
  if (equalsWord(key, keyLength, "IconFile")) {
    if (!read->out->iconFile.present || (wide && !read->iconFileWide)) {
      setValue(&read->out->iconFile, value, valueLength, cut);
      read->iconFileWide = wide;
    }
  } else if (equalsWord(key, keyLength, "URL")) {
    if (!read->out->url.present || (wide && !read->urlWide)) {
      setValue(&read->out->url, value, valueLength, cut);
      read->urlWide = wide;
    }
  } else if (equalsWord(key, keyLength, "IconIndex") && !wide && !read->out->hasIconIndex) {
    read->out->hasIconIndex = readIndex(value, valueLength, &read->out->iconIndex);
  }
}

void visitFolder(void* context, int, const IconChar* key, int keyLength, IconChar* value,
                 int valueLength, int cut) {
  FolderIniIcon* out = static_cast<FolderIniIcon*>(context);
  if (equalsWord(key, keyLength, "IconResource")) {
    if (!out->iconResource.present) setValue(&out->iconResource, value, valueLength, cut);
  } else if (equalsWord(key, keyLength, "IconFile")) {
    if (!out->iconFile.present) setValue(&out->iconFile, value, valueLength, cut);
  } else if (equalsWord(key, keyLength, "IconIndex") && !out->hasIconIndex) {
    out->hasIconIndex = readIndex(value, valueLength, &out->iconIndex);
  }
}

struct NetworkScan {
  int isUrlFile;
  IconDriveIsRemote isRemote;
  void* context;
  IconSourceKind kind;
  int found;
};

// The length of a location without a trailing ",index".
int withoutIndex(const IconChar* text, int length) {
  int i = length;
  while (i > 0 && (isBlank(text[i - 1]) || (text[i - 1] >= '0' && text[i - 1] <= '9'))) --i;
  if (i > 0 && text[i - 1] == '-') --i;
  if (i > 0 && text[i - 1] == ',' && i < length) return i - 1;
  return length;
}

void visitNetwork(void* context, int, const IconChar* key, int keyLength, IconChar* value,
                  int valueLength, int) {
  NetworkScan* scan = static_cast<NetworkScan*>(context);
  if (scan->found) return;
  int isUrl = equalsWord(key, keyLength, "URL");
  int isIcon = equalsWord(key, keyLength, "IconFile") || equalsWord(key, keyLength, "IconResource");
  // A resource reference ("@path,-id", a localised name or tip) is loaded from that path too.
  int isResource = valueLength > 0 && value[0] == '@';
  if (!isIcon && !isResource && !(isUrl && scan->isUrlFile)) return;
  const IconChar* text = value;
  int length = valueLength;
  if (isResource) ++text, --length;
  // With its ",index" taken off and as written: a reader that keeps the index in the location
  // ("file://,0" names the host ",0") must not find the network where the scan did not.
  IconSourceKind kind = classifyIconSource(text, withoutIndex(text, length), scan->isRemote,
                                           scan->context);
  if (!iconSourceReachesNetwork(kind)) {
    kind = classifyIconSource(text, length, scan->isRemote, scan->context);
  }
  if (!iconSourceReachesNetwork(kind)) return;
  if (isUrl && !isIcon && !isResource && kind == IconSourceUrl) {
    // A web address's icon is its handler's; only a file: URL names a file to take it from.
    int at = 0;
    while (at < length && isBlank(text[at])) ++at;
    if (at < length && text[at] == '"') ++at;
    if (!(length - at >= 5 && equalsWord(text + at, 5, "file:"))) return;
  }
  scan->kind = kind;
  scan->found = 1;
}

}  // namespace

int readUrlFileIcon(const unsigned char* bytes, size_t length, UrlFileIcon* out) {
  clearValue(&out->iconFile);
  clearValue(&out->url);
  out->hasIconIndex = 0;
  out->iconIndex = 0;
  UrlRead read = {out, 0, 0};
  Line line;
  return scanIni(bytes, length, UrlSections, 1, visitUrl, &read, &line);
}

int readFolderIniIcon(const unsigned char* bytes, size_t length, FolderIniIcon* out) {
  clearValue(&out->iconResource);
  clearValue(&out->iconFile);
  out->hasIconIndex = 0;
  out->iconIndex = 0;
  Line line;
  return scanIni(bytes, length, FolderSections, -1, visitFolder, out, &line);
}

int iconIniReachesNetwork(const unsigned char* bytes, size_t length, int isUrlFile,
                          IconDriveIsRemote isRemote, void* context, IconSourceKind* kind) {
  NetworkScan scan = {isUrlFile, isRemote, context, IconSourceNone, 0};
  Line line;
  if (isUrlFile) {
    scanIni(bytes, length, UrlSections, 1, visitNetwork, &scan, &line);
  } else {
    scanIni(bytes, length, FolderSections, -1, visitNetwork, &scan, &line);
  }
  if (kind != 0) *kind = scan.kind;
  return scan.found;
}
