// Where an icon would come from: the classification behind the rule that showing the desktop never
// opens anything on the network.
#include "icons/icon_source.h"

namespace {

int isSeparator(IconChar c) { return c == '\\' || c == '/'; }
int isBlank(IconChar c) { return c == ' ' || c == '\t'; }
int isLetter(IconChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

IconChar upper(IconChar c) { return (c >= 'a' && c <= 'z') ? static_cast<IconChar>(c - 32) : c; }

// text[at..] starts with the ASCII word, without regard to case.
int startsWithWord(const IconChar* text, int length, int at, const char* word) {
  for (int i = 0; word[i] != 0; ++i) {
    if (at + i >= length || upper(text[at + i]) != upper(static_cast<IconChar>(word[i]))) return 0;
  }
  return 1;
}

int isDriveAt(const IconChar* text, int length, int at) {
  return at + 1 < length && isLetter(text[at]) && text[at + 1] == ':';
}

IconSourceKind driveKind(IconChar letter, IconDriveIsRemote isRemote, void* context) {
  IconChar drive = upper(letter);
  if (isRemote != 0 && isRemote(context, drive)) return IconSourceRemoteDrive;
  return IconSourceLocalDrive;
}

IconSourceKind classifyFrom(const IconChar* p, int n, int at, IconDriveIsRemote isRemote,
                            void* context, int depth);

// After \\?\ or \\.\ (at points past the fourth character).
IconSourceKind classifyLocalDevice(const IconChar* p, int n, int at, IconDriveIsRemote isRemote,
                                   void* context) {
  if (startsWithWord(p, n, at, "UNC") && (at + 3 == n || isSeparator(p[at + 3]))) {
    return IconSourceUnc;
  }
  if (isDriveAt(p, n, at)) return driveKind(p[at], isRemote, context);
  return IconSourceDevice;
}

// "file:" URLs: a host other than localhost is the network; otherwise the path decides.
IconSourceKind classifyFileUrl(const IconChar* p, int n, int at, IconDriveIsRemote isRemote,
                               void* context, int depth) {
  if (at + 1 < n && isSeparator(p[at]) && isSeparator(p[at + 1])) {
    int host = at + 2;
    int end = host;
    while (end < n && !isSeparator(p[end])) ++end;
    int hostLength = end - host;
    if (hostLength != 0 && !(hostLength == 9 && startsWithWord(p, n, host, "localhost"))) {
      return IconSourceUrl;
    }
    at = end;  // at the separator before the path, or the end
  }
  // "/C:/x" names drive C; "//host/share" is a UNC path again.
  if (at < n && isSeparator(p[at]) && isDriveAt(p, n, at + 1)) ++at;
  if (at == n) return IconSourceNone;
  return classifyFrom(p, n, at, isRemote, context, depth + 1);
}

IconSourceKind classifyFrom(const IconChar* p, int n, int at, IconDriveIsRemote isRemote,
                            void* context, int depth) {
  if (depth > 4) return IconSourceDevice;  // nested URLs: nothing honest looks like that
  if (at >= n) return IconSourceNone;
  if (isSeparator(p[at])) {
    if (at + 1 < n && isSeparator(p[at + 1])) {
      // \\?\..., \\.\...
      if (at + 3 <= n && (p[at + 2] == '?' || p[at + 2] == '.') &&
          (at + 3 == n || isSeparator(p[at + 3]))) {
        return classifyLocalDevice(p, n, at + 4, isRemote, context);
      }
      // \\host\share or \\host@SSL\..., \\host@8080\...
      for (int i = at + 2; i < n && !isSeparator(p[i]); ++i) {
        if (p[i] == '@') return IconSourceWebDav;
      }
      return IconSourceUnc;
    }
    // \??\ is the object manager's spelling of \\?\ .
    if (at + 3 < n && p[at + 1] == '?' && p[at + 2] == '?' && isSeparator(p[at + 3])) {
      return classifyLocalDevice(p, n, at + 4, isRemote, context);
    }
    return IconSourceRooted;
  }
  if (isDriveAt(p, n, at)) return driveKind(p[at], isRemote, context);
  // scheme: a letter, then letters, digits, '+', '-' or '.', then ':' (at least two characters,
  // so a drive letter is not one).
  if (isLetter(p[at])) {
    int i = at + 1;
    while (i < n && (isLetter(p[i]) || (p[i] >= '0' && p[i] <= '9') || p[i] == '+' || p[i] == '-' ||
                     p[i] == '.')) {
      ++i;
    }
    if (i < n && p[i] == ':' && i - at >= 2) {
      if (i - at == 4 && startsWithWord(p, n, at, "file")) {
        return classifyFileUrl(p, n, i + 1, isRemote, context, depth);
      }
      return IconSourceUrl;
    }
  }
  return IconSourceRelative;
}

}  // namespace

IconSourceKind classifyIconSource(const IconChar* path, int length, IconDriveIsRemote isRemote,
                                  void* context) {
  if (path == 0 || length <= 0) return IconSourceNone;
  // The platform's calls stop at a terminator: so does the classification.
  int n = 0;
  while (n < length && path[n] != 0) ++n;
  int at = 0;
  while (at < n && isBlank(path[at])) ++at;
  while (n > at && isBlank(path[n - 1])) --n;
  if (at < n && path[at] == '"') ++at;
  if (n > at && path[n - 1] == '"') --n;
  while (at < n && isBlank(path[at])) ++at;
  if (at >= n) return IconSourceNone;
  // A variable left in would be expanded by the shell into anything, a share included.
  for (int i = at; i < n; ++i) {
    if (path[i] != '%') continue;
    for (int j = i + 1; j < n; ++j) {
      if (path[j] == '%') {
        if (j > i + 1) return IconSourceUnexpanded;
        break;
      }
    }
  }
  return classifyFrom(path, n, at, isRemote, context, 0);
}

int iconSourceReachesNetwork(IconSourceKind kind) {
  return !(kind == IconSourceNone || kind == IconSourceLocalDrive || kind == IconSourceRelative);
}

const char* iconSourceKindName(IconSourceKind kind) {
  switch (kind) {
    case IconSourceNone: return "none";
    case IconSourceLocalDrive: return "local";
    case IconSourceRelative: return "relative";
    case IconSourceRooted: return "rooted";
    case IconSourceUnc: return "unc";
    case IconSourceWebDav: return "webdav";
    case IconSourceUrl: return "url";
    case IconSourceDevice: return "device";
    case IconSourceRemoteDrive: return "remote drive";
    case IconSourceUnexpanded: return "unexpanded";
  }
  return "?";
}
