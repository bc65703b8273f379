// The texts of windows and controls: the cached text and how it is read
// from and written into each kind of widget, list items, and the icon,
// picture and background colour of an entry.
#pragma once
#include <cstdint>

#include "dialogs/window_table.h"

namespace kesto::dialogs {

// The entry's text, refreshed from its widget unless the cache is valid.
values::Text readEntryText(int32_t n);
void writeEntryText(int32_t n, const values::Text& text);

void addListItem(int32_t n, const values::Text& text);
void clearListItems(int32_t n);

void setEntryIcon(int32_t n, const gfx::Icon& icon);
void setEntryPicture(int32_t n, const gfx::Picture& picture);
void setBackColour(int32_t n, int32_t colour);
void setTextColour(int32_t n, int32_t colour);

}  // namespace kesto::dialogs
