// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "typedescriptions.h"

#include <QVector>
#include <QXmlStreamReader>

namespace {

// One object of a .qmltypes file: `Component { name: "X"; Property { ... } }`.
struct Node
{
    QString type;
    // A scalar is stored as a list of one string, an array as its elements and a map as its keys.
    QMap<QString, QStringList> fields;
    QVector<Node> children;

    // Gives the first value of a field, or a null string when the field is absent or is an empty
    // array.
    QString field(const QString &key) const { return fields.value(key).value(0); }
};

// The QML subset that type descriptions are written in: objects, fields whose
// values are strings, numbers, names or arrays of them, and comments.
class QmlTypesParser
{
public:
    explicit QmlTypesParser(const QByteArray &text) : m_text(QString::fromUtf8(text)) {}

    // Recursive descent with one token of lookahead: `m_token` and `m_value` hold the token not
    // yet consumed. A method that succeeds leaves them on the token after its construct; one that
    // fails leaves them on the unexpected token, which fail() then quotes.
    bool parse(Node *root, QString *error)
    {
        next();
        // `import QtQuick.tooling 1.2` is a Name, a Name and a Number, because next() keeps dots
        // inside both. The imports are checked for form and otherwise dropped.
        while (m_token == Token::Name && m_value == QLatin1String("import")) {
            next();
            if (!expect(Token::Name) || !expect(Token::Number))
                return fail(error);
        }
        if (!object(root) || m_token != Token::End)
            return fail(error);
        return true;
    }

private:
    enum class Token
    {
        Name,
        String,
        Number,
        Punctuation,
        End,
        Invalid
    };

    // Returns false so that parse() can return the call itself. `m_pos` usually lies behind the
    // quoted token: for a `}` at offset 10 the message says 11. At the end of the text the quoted
    // token is empty.
    bool fail(QString *error) const
    {
        *error = QStringLiteral("type description: unexpected \"%1\" at offset %2")
                     .arg(m_value)
                     .arg(m_pos);
        return false;
    }

    bool isPunctuation(QChar c) const
    {
        return c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('[') ||
               c == QLatin1Char(']') || c == QLatin1Char(':') || c == QLatin1Char(';') ||
               c == QLatin1Char(',');
    }

    void skipSpaceAndComments()
    {
        for (;;) {
            while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
                ++m_pos;
            if (m_text.mid(m_pos, 2) == QLatin1String("//")) {
                const int end = m_text.indexOf(QLatin1Char('\n'), m_pos);
                m_pos = end < 0 ? m_text.size() : end;
            } else if (m_text.mid(m_pos, 2) == QLatin1String("/*")) {
                const int end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                m_pos = end < 0 ? m_text.size() : end + 2;
            } else {
                return;
            }
        }
    }

    void next()
    {
        skipSpaceAndComments();
        m_value.clear();
        if (m_pos >= m_text.size()) {
            m_token = Token::End;
            return;
        }
        const QChar c = m_text.at(m_pos);
        if (isPunctuation(c)) {
            m_token = Token::Punctuation;
            m_value = c;
            ++m_pos;
        } else if (c == QLatin1Char('"')) {
            // Stays Invalid unless the closing quote is found, so scalar() refuses a string that
            // the text breaks off in.
            m_token = Token::Invalid;
            for (++m_pos; m_pos < m_text.size(); ++m_pos) {
                QChar d = m_text.at(m_pos);
                if (d == QLatin1Char('"')) {
                    ++m_pos;
                    m_token = Token::String;
                    break;
                }
                // The character after a backslash is taken as it is, so `\"` adds a quote instead
                // of ending the string. The length check keeps a backslash at the very end from
                // reading past the text.
                if (d == QLatin1Char('\\') && m_pos + 1 < m_text.size())
                    d = m_text.at(++m_pos);
                m_value += d;
            }
        } else if (c.isDigit() || c == QLatin1Char('-')) {
            m_token = Token::Number;
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.') ||
                    m_text.at(m_pos) == QLatin1Char('-')))
                m_value += m_text.at(m_pos++);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            m_token = Token::Name;
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_') ||
                    m_text.at(m_pos) == QLatin1Char('.')))
                m_value += m_text.at(m_pos++);
        } else {
            // `m_pos` stays on the character. No parsing method accepts an Invalid token, so
            // parsing ends here rather than repeating it.
            m_token = Token::Invalid;
            m_value = c;
        }
    }

    bool expect(Token token)
    {
        if (m_token != token)
            return false;
        next();
        return true;
    }

    bool punctuation(char c) const
    {
        return m_token == Token::Punctuation && m_value == QLatin1Char(c);
    }

    // Accepts names beside strings and numbers, which covers `true` and `false`. Only the text is
    // kept, so `true` and `"true"` read the same afterwards.
    bool scalar(QStringList *values)
    {
        if (m_token != Token::String && m_token != Token::Number && m_token != Token::Name)
            return false;
        values->append(m_value);
        next();
        return true;
    }

    bool value(QStringList *values)
    {
        if (punctuation('{'))
            return map(values);
        if (!punctuation('['))
            return scalar(values);
        next();
        // Commas are optional, so `["a", "b",]` gives a and b. At the end of the text scalar()
        // fails on End, which ends the loop.
        while (!punctuation(']')) {
            if (!scalar(values))
                return false;
            if (punctuation(','))
                next();
        }
        next();
        return true;
    }

    // `{ "Key": 1, ... }`, as enumerations' values are written: the keys.
    bool map(QStringList *keys)
    {
        next();
        while (!punctuation('}')) {
            if (!scalar(keys) || !punctuation(':'))
                return false;
            next();
            // The value has to be consumed to reach the comma: `{ "A": 0, "B": 1 }` yields A and
            // B, and the 0 and 1 are discarded.
            QStringList ignored;
            if (!scalar(&ignored))
                return false;
            if (punctuation(','))
                next();
        }
        next();
        return true;
    }

    // At a name: `Type { ... }`.
    bool object(Node *node)
    {
        // parse() uses this for the root alone. objectBody() has consumed a child's name before it
        // can tell a field from an object, so it handles children itself.
        if (m_token != Token::Name)
            return false;
        node->type = m_value;
        next();
        if (!punctuation('{'))
            return false;
        next();
        return objectBody(node);
    }

    // After `{`: the fields and objects up to the closing brace.
    bool objectBody(Node *node)
    {
        while (!punctuation('}')) {
            if (m_token != Token::Name)
                return false;
            const QString name = m_value;
            next();
            if (punctuation(':')) {
                next();
                // The entry is created before its value is read, so an empty array leaves an empty
                // list. A field given twice collects both values in one list, of which field()
                // returns the first.
                if (!value(&node->fields[name]))
                    return false;
                if (punctuation(';'))
                    next();
            } else if (punctuation('{')) {
                Node child;
                child.type = name;
                next();
                if (!objectBody(&child))
                    return false;
                node->children.append(child);
            } else {
                return false;
            }
        }
        next();
        return true;
    }

    const QString m_text;
    int m_pos = 0;
    Token m_token = Token::End;
    QString m_value;
};

// The QML name of a C++ or QML type as type descriptions write it; a type
// that is one of `enums` is an enumeration.
QString qmlTypeName(const Node &property, const QSet<QString> &enums)
{
    // Types not listed keep their name: `bool` stays `bool`, while `QString` becomes `string`.
    static const QMap<QString, QString> kNames = {
        {QStringLiteral("QString"), QStringLiteral("string")},
        {QStringLiteral("QStringList"), QStringLiteral("list<string>")},
        {QStringLiteral("float"), QStringLiteral("real")},
        {QStringLiteral("QVariant"), QStringLiteral("var")},
        {QStringLiteral("QVariantMap"), QStringLiteral("object")},
    };
    const QString type = property.field(QStringLiteral("type"));
    // Qt 6 qualifies it with its class: "CGPIBase::Status".
    if (enums.contains(type.section(QLatin1String("::"), -1)))
        return QStringLiteral("enumeration");
    const QString name = kNames.value(type, type);
    if (property.field(QStringLiteral("isList")) == QLatin1String("true"))
        return QStringLiteral("list<%1>").arg(name);
    return name;
}

QmlMembers ownMembers(const Node &component, const QSet<QString> &enums)
{
    QmlMembers members;
    for (const Node &child : component.children) {
        const QString name = child.field(QStringLiteral("name"));
        if (child.type == QLatin1String("Property")) {
            members.properties.insert(name, {qmlTypeName(child, enums),
                                             child.field(QStringLiteral("isReadonly")) == "true"});
            // The notify signal is taken from the property, as the dump need not list it as a
            // Signal of its own; if it does, the set keeps one entry.
            const QString notify = child.field(QStringLiteral("notify"));
            if (!notify.isEmpty())
                members.signalNames.insert(notify);
        } else if (child.type == QLatin1String("Signal")) {
            members.signalNames.insert(name);
        } else if (child.type == QLatin1String("Method")) {
            members.methods.insert(name);
        }
    }
    return members;
}

// An existing property is kept, which lets a derived type's declaration win over its base's. This
// relies on withInherited() merging the nearest base first.
void merge(QmlMembers *into, const QmlMembers &from)
{
    for (auto it = from.properties.cbegin(); it != from.properties.cend(); ++it) {
        if (!into->properties.contains(it.key()))
            into->properties.insert(it.key(), it.value());
    }
    into->signalNames += from.signalNames;
    into->methods += from.methods;
}

// Each type's own members with those of the types it derives from, as far as
// `base` knows them.
QmlTypes withInherited(const QmlTypes &own, const QMap<QString, QString> &base)
{
    QmlTypes all;
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        // Starts from a copy, and bases are read from `own` rather than from `all`, so the result
        // does not depend on the order in which types are visited.
        QmlMembers members = it.value();
        QSet<QString> seen{it.key()};
        // Walks from base to base until one is not in `own`: with A based on B and B on QObject, A
        // gains B's members and the walk stops at QObject. `seen` ends it for types that derive
        // from each other in a circle.
        for (QString next = base.value(it.key()); own.contains(next) && !seen.contains(next);
             next = base.value(next)) {
            seen.insert(next);
            merge(&members, own.value(next));
        }
        all.insert(it.key(), members);
    }
    return all;
}

} // namespace

// Collects the enumerations, then each component's own members and prototype, then the exports.
// `error` is written on failure only and otherwise keeps what the caller put in it.
QmlTypes typesOfQmlTypes(const QByteArray &qmltypes, QString *error)
{
    Node module;
    if (!QmlTypesParser(qmltypes).parse(&module, error))
        return {};
    // The enumerations the file declares, whichever component holds them.
    QSet<QString> enums;
    // Done before any members are read, as a property can name an enumeration that a later
    // component declares.
    for (const Node &component : module.children) {
        for (const Node &child : component.children) {
            if (child.type == QLatin1String("Enum"))
                enums.insert(child.field(QStringLiteral("name")));
        }
    }
    QmlTypes own;
    // Prototypes refer to components by their `name` field, so inheritance is resolved under these
    // names and translated to QML names afterwards.
    QMap<QString, QString> prototype;
    for (const Node &component : module.children) {
        if (component.type != QLatin1String("Component"))
            continue;
        const QString name = component.field(QStringLiteral("name"));
        own.insert(name, ownMembers(component, enums));
        prototype.insert(name, component.field(QStringLiteral("prototype")));
    }
    const QmlTypes all = withInherited(own, prototype);

    // A component without `exports` does not appear in the result, but the members it passed on to
    // derived types do.
    QmlTypes exported;
    for (const Node &component : module.children) {
        // "GPIOutputBool 1.0", or "GPIEnumerator/GPIOutputBool 1.0".
        for (QString qmlName : component.fields.value(QStringLiteral("exports"))) {
            // Cuts the version off at the space, then the module at the slash:
            // "GPIEnumerator/GPIOutputBool 1.0" becomes "GPIEnumerator/GPIOutputBool", then
            // "GPIOutputBool". Exports of one name in several versions end up as one entry.
            qmlName = qmlName.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('/'), -1);
            exported.insert(qmlName, all.value(component.field(QStringLiteral("name"))));
        }
    }
    if (exported.isEmpty())
        *error = QStringLiteral("type description: no exported type");
    return exported;
}

QmlTypes typesOfReference(const QByteArray &index, const QString &module, QString *error)
{
    QmlTypes own;
    QMap<QString, QString> base;
    QXmlStreamReader xml(index);
    // The type whose element is being read, empty outside a type of `module`; members met while it
    // is empty are skipped.
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("qmlclass")) {
            current.clear();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("qmlclass")) {
            if (attributes.value(QLatin1String("qml-module-name")) != module)
                continue;
            current = attributes.value(QLatin1String("name")).toString();
            // Indexing creates the entry, so a type without any members is still part of the
            // result.
            own[current].isAbstract =
                attributes.value(QLatin1String("abstract")) == QLatin1String("true");
            // "GPIEnumerator::CGPIBase"
            base.insert(current, attributes.value(QLatin1String("qml-base-type"))
                                     .toString()
                                     .section(QLatin1String("::"), -1));
        } else if (current.isEmpty()) {
            continue;
        } else if (xml.name() == QLatin1String("qmlproperty")) {
            // Only an explicit `writable="false"` makes the property read-only; a missing
            // attribute leaves it writable.
            own[current].properties.insert(
                attributes.value(QLatin1String("name")).toString(),
                {attributes.value(QLatin1String("type")).toString(),
                 attributes.value(QLatin1String("writable")) == QLatin1String("false")});
        } else if (xml.name() == QLatin1String("function")) {
            const QString name = attributes.value(QLatin1String("name")).toString();
            const auto meta = attributes.value(QLatin1String("meta"));
            if (meta == QLatin1String("qmlsignal"))
                own[current].signalNames.insert(name);
            else if (meta == QLatin1String("qmlmethod"))
                own[current].methods.insert(name);
        }
    }
    // atEnd() is also true after an error, so the loop may have ended early with `own` incomplete;
    // it is dropped.
    if (xml.hasError()) {
        *error = QStringLiteral("reference index: %1 at line %2")
                     .arg(xml.errorString())
                     .arg(xml.lineNumber());
        return {};
    }
    if (own.isEmpty())
        *error = QStringLiteral("reference index: no type of module %1").arg(module);
    QmlTypes all = withInherited(own, base);
    for (auto it = all.begin(); it != all.end(); ++it)
        it->isAbstract = own.value(it.key()).isAbstract;
    return all;
}

QStringList undescribedMembers(const QmlMembers &offered, const QmlMembers &described)
{
    QStringList missing;
    for (auto it = offered.properties.cbegin(); it != offered.properties.cend(); ++it) {
        const QString property = QStringLiteral("property ") + it.key();
        if (!described.properties.contains(it.key())) {
            missing << property;
            continue;
        }
        const QmlMembers::Property text = described.properties.value(it.key());
        // Qt 5's description gives a number as a variant, which its qmllint
        // leaves unchecked (cmake/gpidumptypes.cmake).
        const bool number =
            it->type == QLatin1String("variant") &&
            (text.type == QLatin1String("real") || text.type == QLatin1String("double"));
        // A property can differ in type and in access, and then gives two lines. An offered
        // `variant` described as `real` passes, one described as `string` does not.
        if (text.type != it->type && !number)
            missing << QStringLiteral("%1: of type %2, described as %3")
                           .arg(property, it->type, text.type);
        if (text.readOnly != it->readOnly)
            missing << QStringLiteral("%1: %2, described as %3")
                           .arg(property, it->readOnly ? "read-only" : "writable",
                                text.readOnly ? "read-only" : "writable");
    }
    for (const QString &name : offered.signalNames) {
        if (!described.signalNames.contains(name))
            missing << QStringLiteral("signal ") + name;
    }
    for (const QString &name : offered.methods) {
        if (!described.methods.contains(name))
            missing << QStringLiteral("method ") + name;
    }
    // The order of a QSet is not fixed; sorting makes the list the same from run to run.
    missing.sort();
    return missing;
}

// Compares names alone; differing types and access are reported by undescribedMembers().
QStringList staleMembers(const QmlMembers &offered, const QmlMembers &described)
{
    QStringList stale;
    for (auto it = described.properties.cbegin(); it != described.properties.cend(); ++it) {
        if (!offered.properties.contains(it.key()))
            stale << QStringLiteral("property ") + it.key();
    }
    const QLatin1String changed("Changed");
    for (const QString &name : described.signalNames) {
        // For "stateChanged" the 7 characters of "Changed" are cut off and "state" is looked up
        // among the offered properties. endsWith() comes first, so the name is long enough to cut.
        const bool notify =
            name.endsWith(changed) && offered.properties.contains(name.chopped(changed.size()));
        if (!offered.signalNames.contains(name) && !notify)
            stale << QStringLiteral("signal ") + name;
    }
    for (const QString &name : described.methods) {
        if (!offered.methods.contains(name))
            stale << QStringLiteral("method ") + name;
    }
    stale.sort();
    return stale;
}
