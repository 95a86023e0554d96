#include "thesaurus/FetchSettings.h"

#include "platform/Settings.h"

namespace {
const QString kSection = QStringLiteral("Settings");
// The registry key of web pass n (1..7): pass 1 under "LookupP6", passes 2 to 6
// under "LookupP1".."LookupP5", pass 7 under "LookupP7".
QString passKey(int pass)
{
    const int stored = pass == 1 ? 6 : pass == 7 ? 7 : pass - 1;
    return QStringLiteral("LookupP%1").arg(stored);
}
} // namespace

FetchSettings LoadFetchSettings(tw::SettingsForm& shown)
{
    FetchSettings s;
    for (int p = 1; p <= 7; ++p)
        s.pass[p - 1] = shown.getInt(kSection, passKey(p), 1);
    s.antonyms = shown.getInt(kSection, QStringLiteral("LookupAn"), 1);
    s.verifyLexicon = shown.getInt(kSection, QStringLiteral("LookVerifyLex"), 0);
    s.mainThesaurusFirst = shown.getInt(kSection, QStringLiteral("LookupMainTH"), 1);
    s.maxWordsPerClass = shown.getInt(kSection, QStringLiteral("LookupMaxFetch"), 35);
    s.strictRules = shown.getInt(kSection, QStringLiteral("LookupStrict"), 0);
    s.ignoreHyphenated = shown.getInt(kSection, QStringLiteral("LookupIgnoreHyph"), 0);
    s.skipCapitalised = shown.getInt(kSection, QStringLiteral("LookupSkipCapitals"), 1);
    return s;
}

bool StoreFetchSettings(const FetchSettings& s, tw::SettingsForm& shown, QString* error)
{
    tw::SettingsGroup options;   // all the look-up options in one save
    for (int stored = 1; stored <= 7; ++stored) {
        const int pass = stored == 6 ? 1 : stored == 7 ? 7 : stored + 1;
        shown.setInt(kSection, QStringLiteral("LookupP%1").arg(stored), s.pass[pass - 1]);
    }
    shown.setInt(kSection, QStringLiteral("LookupAn"), s.antonyms);
    shown.setInt(kSection, QStringLiteral("LookVerifyLex"), s.verifyLexicon);
    shown.setInt(kSection, QStringLiteral("LookupMainTH"), s.mainThesaurusFirst);
    shown.setInt(kSection, QStringLiteral("LookupMaxFetch"), s.maxWordsPerClass);
    shown.setInt(kSection, QStringLiteral("LookupStrict"), s.strictRules);
    shown.setInt(kSection, QStringLiteral("LookupIgnoreHyph"), s.ignoreHyphenated);
    shown.setInt(kSection, QStringLiteral("LookupSkipCapitals"), s.skipCapitalised);
    return options.store(error);
}
