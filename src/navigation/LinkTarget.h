#pragma once
// Links read from a document's file (a planner item's target, a plot card's
// chip note): one rule decides what may be handed to the desktop opener. Only
// an http or https address with a host, or an existing document given by its
// absolute path that is not a program: no execute permission, and neither its
// name nor its contents make it a program, script, installer or launcher that
// some desktop would run (".desktop", ".exe" under Wine, ".sh", ".jar", a
// Java Web Start ".jnlp" that fetches and starts a remote program ...).
// Any other scheme ("file:", "javascript:", "smb:") and relative paths are
// refused. Nothing is ever run. Window thread or any thread (no windows).
#include <QString>

class QWidget;

enum class LinkTargetKind { Web, Document, Refused };

// The kind of link; for Web and Document, *target is what the opener gets
// (the address, or the document's absolute path with links resolved).
LinkTargetKind ClassifyLinkTarget(const QString& link, QString* target = nullptr);

// Opens an allowed link through the platform opener; a refused one is named
// in a warning and nothing opens. True when the opener was asked.
bool OpenLinkFromFile(QWidget* parent, const QString& link);
