#pragma once

#include <functional>

class QDialog;

// A child of a modal window runs modally in its place: the window that is
// modal now is remembered, the child runs, and when it closes (and
// `beforeHandBack` has taken its results) the remembered window is the
// modal one again.
class NSModalHandOver
{
public:
    static int runModalInPlaceOfCurrent(QDialog &child, const std::function<void()> &beforeHandBack = {});
};
