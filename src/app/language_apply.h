// Setting the window's properties by name from a language file: "Component.Property=Value"
// lines address any object under the window by its objectName and any of its properties, both
// without regard to case. Works on any QObject tree, so it is tested on small trees as well as
// on the real window.
#pragma once

#include <QString>

class QObject;

namespace clipmint {

// The object under `window` (its children, theirs, menu items included) whose objectName is
// `name` without regard to case, or nullptr.
QObject* FindComponent(QObject* window, const QString& name);

// Sets one property from text. Integer properties take the value in the profile integer syntax,
// text properties the value as it stands, string-list properties the items of the value split
// at "||"; properties of any other kind, read-only ones and unknown names are skipped, as is a
// null component. A geometry property (Left, Top, Width, Height) given a number outside
// 0 ... 4096 keeps its value. False only when an integer property is given a text that is not an
// integer.
bool SetComponentProperty(QObject* component, const QString& propertyName, const QString& value);

// Applies the "FrmVideoToGif" section of a language file to `window` and the objects under it,
// line by line in file order. A line without a value or with a bad integer ends the section
// silently; the lines before it stay applied. Never fails outwardly.
void ApplyLanguageFile(QObject* window, const QString& fileName);

}  // namespace clipmint
