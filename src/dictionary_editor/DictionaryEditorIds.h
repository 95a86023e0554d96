#pragma once
// Control ids of the dictionary editor. The editor's model keeps the enabled
// and shown state of its controls under these ids; the dialog applies them.

namespace dicted {

enum ControlId : int {
    kSave = 1, kClose = 2, kSaveAs = 3,
    kSearchEdit = 1001, kToolsStripCommand = 1002, kLookupStripCommand = 1003,
    kStatusEdit = 1002 + 10000,   // the status edit shares 1002 with the tools command; kept apart here
    kFileNameEdit = 1008, kStartEntryEdit = 1009, kDescriptionEdit = 1010, kNewHeadWordEdit = 1011,
    kEntryEdit = 1012, kVersionEdit = 1013, kSearch = 1015, kEntryList = 1018, kDeleteEntry = 1019,
    kUpdateEntry = 1020, kAddEntry = 1021, kAddHeadWord = 1022, kKindCombo = 1023, kGraph = 1026,
    kLoad = 1031, kCreateNew = 1032, kGoToStart = 1038, kMerge = 1043, kSp = 1044, kFindDups = 1045,
    kCleanUp = 1046, kCountVocabulary = 1047, kRemove = 1048, kAddDate = 1049, kAddImage = 1096,
    kUnlockStart = 1098, kGoToRoot = 1099, kAllImages = 1100, kDeleteHeadWord = 1101, kCopy = 1102,
    kAddSynonyms = 1103, kDeleteChildren = 1104, kFindBiggest = 1130,
    kToolsStrip = 20001,   // the icon strip above the entry edit
};

// Codes of the tools strip's buttons.
enum ToolsCode : int {
    kToolLowerCase = 0, kToolPastForms = 1, kToolIngForms = 2, kToolBaseForms = 3,
    kToolShuffle = 4, kToolSort = 5, kToolSelfReference = 6,
};

} // namespace dicted
