#pragma once
// English verb forms: irregular verbs (base, past, third form), a map from
// inflected forms to base forms ("verbs.verb"), and the regular -ed and -ing rules.
#include <string>
#include <vector>

#include <QString>

#include "language/WordStore.h"

class CVerbTable : public CWordBucket {
public:
    // Loads "verbs.verb" from the "Dictionaries" data folder when loadDataFile is set.
    explicit CVerbTable(bool loadDataFile = true);

    std::vector<std::string> baseForms;
    std::vector<std::string> pastForms;
    std::vector<std::string> thirdForms;

    // 1 when the whole file was read. A missing file gives 0 silently; a damaged
    // one gives 0 with "File is corrupted: " + path, the table keeping its contents.
    int Load(const QString& path);
    // Writes through a temporary file and a rename; 0 on failure (old file kept).
    int Save(const QString& path) const;
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);   // throws tw::ArchiveError on bad input

    // The base form recorded for an inflected form (lower-cased first), or "".
    // Leaves the look-up position alone, so readers on several threads may call it.
    std::string GetEntryText(const std::string& word) const;
    std::string GetPastForm(const std::string& verb) const;
    std::string MakeRegularPast(const std::string& verb) const;
    std::string MakeIngForm(const std::string& verb) const;

    // The regular spellings worth trying, the likeliest first; the lexicon picks
    // the first one it knows.
    static std::vector<std::string> RegularPastCandidates(const std::string& verb);
    static std::vector<std::string> IngCandidates(const std::string& verb);
};
