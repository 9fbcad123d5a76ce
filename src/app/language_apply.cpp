#include "app/language_apply.h"

#include <QHash>
#include <QMetaProperty>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "settings/ini_file.h"
#include "settings/language.h"

namespace clipmint {

namespace {

enum class TKind { Integer, Text, List, Other };

// Positions and sizes a language file may give a control. Anything beyond is no layout but a
// fault or an attack: a width of 2^31 would have the window allocate a picture of that size.
constexpr int32_t kMaxGeometry = 4096;

bool IsGeometry(const char* name) {
  for (const char* g : {"Left", "Top", "Width", "Height"})
    if (qstricmp(name, g) == 0) return true;
  return false;
}

TKind KindOf(QMetaType type) {
  switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return TKind::Integer;
    case QMetaType::QString:
      return TKind::Text;
    case QMetaType::QStringList:
      return TKind::List;
    default:
      return TKind::Other;
  }
}

// The writable declared property of that name. A control's own properties come before those it
// inherits, so "Width" finds the control's settable Width, not QWidget's read-only "width".
std::optional<QMetaProperty> FindProperty(const QMetaObject* meta, const QString& name) {
  const QByteArray exact = name.toLatin1();
  const int index = meta->indexOfProperty(exact.constData());
  if (index >= 0 && meta->property(index).isWritable()) return meta->property(index);
  for (int i = meta->propertyCount() - 1; i >= 0; --i) {
    const QMetaProperty p = meta->property(i);
    if (p.isWritable() && QLatin1String(p.name()).compare(name, Qt::CaseInsensitive) == 0) return p;
  }
  return std::nullopt;
}

// A dynamic property of that name, for objects that carry their texts that way.
std::optional<QByteArray> FindDynamicProperty(const QObject* object, const QString& name) {
  for (const QByteArray& p : object->dynamicPropertyNames())
    if (QLatin1String(p).compare(name, Qt::CaseInsensitive) == 0) return p;
  return std::nullopt;
}

bool SetByKind(QObject* object, const char* name, TKind kind, const QString& value) {
  switch (kind) {
    case TKind::Integer: {
      const std::optional<int32_t> number = ParseProfileInteger(value);
      if (!number) return false;
      // An unreasonable geometry value is passed over and the control keeps its own.
      if (IsGeometry(name) && (*number < 0 || *number > kMaxGeometry)) return true;
      object->setProperty(name, *number);
      return true;
    }
    case TKind::Text:
      object->setProperty(name, value);
      return true;
    case TKind::List: {
      QStringList items;
      SplitText(value, QStringLiteral("||"), items);
      object->setProperty(name, items);
      return true;
    }
    case TKind::Other:
      return true;
  }
  return true;
}

}  // namespace

QObject* FindComponent(QObject* window, const QString& name) {
  if (!window || name.isEmpty()) return nullptr;
  const QList<QObject*> all = window->findChildren<QObject*>();
  for (QObject* object : all)
    if (object->objectName().compare(name, Qt::CaseInsensitive) == 0) return object;
  return nullptr;
}

bool SetComponentProperty(QObject* component, const QString& propertyName, const QString& value) {
  if (!component || propertyName.isEmpty()) return true;
  if (const auto p = FindProperty(component->metaObject(), propertyName)) {
    const TKind kind = p->isEnumType() || p->isFlagType() ? TKind::Other : KindOf(p->metaType());
    return SetByKind(component, p->name(), kind, value);
  }
  if (const auto name = FindDynamicProperty(component, propertyName))
    return SetByKind(component, name->constData(), KindOf(component->property(*name).metaType()),
                     value);
  return true;
}

void ApplyLanguageFile(QObject* window, const QString& fileName) {
  if (!window) return;
  try {
    const QStringList lines = ReadLanguageLines(fileName);
    // Every line names its component; look each name up once.
    QHash<QString, QObject*> components;
    for (QObject* object : window->findChildren<QObject*>()) {
      const QString key = object->objectName().toLower();
      if (!key.isEmpty() && !components.contains(key)) components.insert(key, object);
    }
    for (const QString& text : lines) {
      const std::optional<TPropertyLine> line = ParseLanguageLine(text);
      if (!line) return;
      QObject* target =
          line->Component.isEmpty() ? window : components.value(line->Component.toLower());
      if (!SetComponentProperty(target, line->Property, line->Value)) return;
    }
  } catch (const std::exception&) {
    // A language file that cannot be applied leaves the texts as far as they got.
  }
}

}  // namespace clipmint
