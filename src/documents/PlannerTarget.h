#pragma once
// Opening the target text of a planner item (target types 2 and 3), which
// comes from the file: only an http or https address, or an existing
// document that is not a program (no execute permission, not a desktop
// launcher), goes to the platform opener. Anything else is refused with a
// message naming the target; nothing is ever run.
#include <QString>

class QWidget;

enum class PlannerTargetKind { Web, Document, Refused };

PlannerTargetKind ClassifyPlannerTarget(const QString& target);
// True when the target was handed to the opener.
bool OpenPlannerTarget(QWidget* parent, const QString& target);
