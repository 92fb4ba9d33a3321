// What the document list shows of a document's outcome after a run: a small
// mark in front of its path and a tooltip that says what the mark means.
#pragma once

#include <QIcon>
#include <QString>

#include "verify/form_run.h"

namespace vers::app {

enum class OutcomeMark {
  NoErrors,      // a known form that passed every check
  FailedChecks,  // a known form with failed checks
  UnknownForm,   // a code was read, but it is not of a known form
  NotRead,       // the workbook could not be opened or its code read
};

struct ShownOutcome {
  OutcomeMark mark;
  QString tooltip;
};

ShownOutcome shown_outcome(const verify::DocumentOutcome& outcome);

// The mark's picture, `size` pixels square.
QIcon mark_picture(OutcomeMark mark, int size);

}  // namespace vers::app
