#pragma once

#include <QStringList>
#include <gtest/gtest.h>

class QWidget;

namespace marlo::test {

// Every text of `window` that the user cannot read whole, each as one line
// naming the control, its text and why: wider or taller than the room its
// control gives it, cut off by a control it lies in, or covered by a control
// in front of it. Looked at: the labels (also those inside the skinned
// buttons and boxes), the push, check and option buttons, the XP buttons'
// captions and the tab captions. Only controls shown in the window count.
QStringList textsThatDoNotFit(QWidget* window);

// Success when every text fits; else a failure listing those that do not.
::testing::AssertionResult allTextsFit(QWidget* window);

} // namespace marlo::test
