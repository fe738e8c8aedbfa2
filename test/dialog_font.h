#pragma once

#include <QFont>

// The form's font: "MS Sans Serif", 11 pixels high. Where that bitmap font is not installed
// (any Linux machine), Qt draws "DejaVu Sans Condensed" in its place, else "DejaVu Sans".
QFont DialogFont();
