// The value texts of the icon keys: "W H" for the spacing and "Face Name" SIZE for the font.
// Free of platform headers.
#ifndef KVALE_ICONS_ICON_TEXT_H
#define KVALE_ICONS_ICON_TEXT_H

// Two whole numbers, separated by blanks or a comma ("75 70", "75,70"); anything after them is
// ignored. 1 when both were read (each within 1..100000), else 0 and nothing written.
int parseIconSpacing(const char* text, int* width, int* height);

// A font: a face name (in double quotes when it has blanks, else the words before the size) and a
// size in points as the last word ("\"Segoe UI\" 9", "Tahoma 8", "Verdana"). The face is cut to
// faceSize - 1 bytes; *points is 0 when no size was given. 1 when a face was read, else 0 (with
// an empty face and no size).
int parseIconFont(const char* text, char* face, int faceSize, int* points);

#endif
