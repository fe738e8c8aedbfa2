#pragma once

#include <QString>

class QWidget;

// The application's standard display of an error that escaped an event handler: a modal box
// with the error icon, an OK button and the application's title, its text ending in a period.
void ShowException(QWidget* owner, const QString& message);
