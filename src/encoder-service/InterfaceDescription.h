#pragma once

#include <QHash>
#include <QString>

// One D-Bus interface as its introspection XML declares it: each member's kind and types.
class InterfaceDescription
{
public:
    struct Member
    {
        bool isProperty = false;
        QString inSignature; // a method's arguments
        QString outSignature; // a method's result, or a property's type
        bool readable = false;
        bool writable = false;
    };

    // The first interface declared in the XML; throws Exception when there is none.
    static InterfaceDescription fromXml(const QByteArray &xml);

    const QString &name() const { return m_name; }
    const Member *member(const QString &name) const;
    // The <interface> element as the XML gives it, for Introspect.
    const QString &xml() const { return m_xml; }

private:
    QString m_name;
    QString m_xml;
    QHash<QString, Member> m_members;
};
