#pragma once
// What following a smart tag of the document top bar does, decided without
// windows: the tag's target with the editor's selection filled in, and which
// of the five actions runs on which text. The bar carries the decision out.
//
// A tag's target comes from a side file that may arrive with a shared
// project, so it is outside input: a web page or file to open is a link from
// a file like any other and goes through the one link checker
// (ClassifyLinkTarget) when it is followed; the selection goes into a web
// address percent-encoded, so that it cannot change the address beyond its
// query, and never into a file's path; a dictionary name must be a single
// file name.
#include <cstdint>

#include <QString>

struct TraitsItem;

// The placeholder a target holds for the selected text.
inline constexpr char16_t kSelTextPlaceholder[] = u"#SELTEXT#";

// The target with every "#SELTEXT#" replaced by the selection when the
// placeholder stands after the target's first character (one at the very
// start leaves the target as it is). In a target starting with "http:" or
// "https:" the blanks of the selection become "+" when the target holds
// "#SELTEXT#+" or the web search engine's host fragment, two blanks become one
// when it holds "#SELTEXT#[ ]", and every character of the selection that is
// not unreserved in an address (letters, digits, "-", ".", "_", "~") is then
// percent-encoded as UTF-8 (a remaining blank as "%20").
QString ExpandSmartTagTarget(const QString& target, const QString& selection);

struct SmartTagStep {
    enum What {
        Nothing,
        OpenLinkedItem,   // linkId
        EnterText,        // text, at the caret of a manuscript
        OpenLink,         // text: the link to check and open (a web page or a file)
        OpenDictionary,   // text: a single file name
        RefuseDictionary, // text: the refused name ("Error opening dictionary")
    };
    What what = Nothing;
    QString text;
    int32_t linkId = 0;
};

// The step for following tag with the given trigger (0 click, 1 double
// click). selection is the manuscript's selected text ("" for other owners);
// manuscriptOwner tells whether text can be entered.
SmartTagStep PlanSmartTag(const TraitsItem& tag, int trigger, const QString& selection, bool manuscriptOwner);
