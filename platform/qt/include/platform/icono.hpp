// The programs' icon (a form with a check mark) for their windows. The same
// drawing as the SVG icon installed for the desktop, painted here so that the
// windows need no image plug-in.
#pragma once

#include <QIcon>

namespace platform {

QIcon icono_orvex();

}  // namespace platform
