#pragma once
// The project's documents as a list of link items, for tag editors, link
// dialogs, the tag search and the document forms, and the pale random colour
// of untagged entries. No windows.
#include <cstdint>
#include <functional>

class ProjectItemArray;
class TraitsItemList;

// The pale colour (COLORREF) for three draws of 0..32767: red and green
// 210..220, blue 219..229.
uint32_t RandomLightColor(uint32_t r1, uint32_t r2, uint32_t r3);
// The same from three 15-bit draws of the program's generator.
uint32_t RandomLightColor();

// Appends one item per document record of items, in array order: title,
// kind, link key (computed and stored in the record when it has none) and
// colour tag; then gives every item of list the palette colour of its colour
// tag, or randomColor() when it has none. Unless force is set, nothing
// happens while items' change stamp equals *savedStamp; afterwards
// *savedStamp holds the stamp (a null savedStamp is never equal).
// True when the list was built.
bool BuildDocumentTagList(ProjectItemArray& items, TraitsItemList& list, bool force, int64_t* savedStamp,
                          const std::function<uint32_t()>& randomColor);
