#include <gtest/gtest.h>

#include "dictionary_editor/ThesaurusDlg.h"
#include "support/TestSupport.h"

TEST(ThesaurusDlg, OpensOnAGivenDictionaryAtItsStartEntry)
{
    twtest::ensureApp();
    CDictionary dict;
    dict.wordStore.AddEntry("big", "large, huge", 3, 0, 21);
    dict.description = QStringLiteral("big");
    CThesaurusDlg dlg;
    dlg.model().m_Dictionary = &dict;
    dlg.model().m_FileName = QStringLiteral("en_thesaurus.dic");
    dlg.show();
    EXPECT_EQ(dlg.model().m_ListLines, QStringList{QStringLiteral("01. (Noun) large, huge")});
    dlg.model().m_Modified = 0;
    dlg.reject();
}
