/*
 * Turns introspection XML into a lookup table of one interface's members, in a single forward
 * pass. Arguments arrive as separate elements after their method, so the pass carries the current
 * method's name along and joins the argument types into signatures. It returns at the closing
 * interface tag, so later interfaces are not looked at.
 */
#include "InterfaceDescription.h"

#include "platform/Exception.h"

#include <QXmlStreamReader>

InterfaceDescription InterfaceDescription::fromXml(const QByteArray &xml)
{
    InterfaceDescription description;
    QXmlStreamReader reader(xml);
    QString memberName;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (token == QXmlStreamReader::StartElement && reader.name() == u"interface") {
            description.m_name = attributes.value("name").toString();
        } else if (token == QXmlStreamReader::EndElement && reader.name() == u"interface") {
            const qsizetype start = xml.indexOf("<interface");
            description.m_xml = QString::fromUtf8(xml.mid(start, reader.characterOffset() - start));
            return description;
        } else if (token == QXmlStreamReader::StartElement && reader.name() == u"method") {
            memberName = attributes.value("name").toString();
            description.m_members.insert(memberName, Member());
        } else if (token == QXmlStreamReader::StartElement && reader.name() == u"arg") {
            // Types are appended in document order: two in-arguments of types t and i give the
            // inSignature "ti". An argument without a direction counts as an in-argument.
            Member &method = description.m_members[memberName];
            (attributes.value("direction") == u"out" ? method.outSignature : method.inSignature)
                += attributes.value("type").toString();
        } else if (token == QXmlStreamReader::StartElement && reader.name() == u"property") {
            // An access of "readwrite" contains both words and so sets both flags.
            const QStringView access = attributes.value("access");
            Member property;
            property.isProperty = true;
            property.outSignature = attributes.value("type").toString();
            property.readable = access.contains(u"read");
            property.writable = access.contains(u"write");
            description.m_members.insert(attributes.value("name").toString(), property);
        }
    }
    // Reached when the input ends or the parser stops on an error before a closing interface tag.
    throw Exception(reader.hasError() ? reader.errorString() : QStringLiteral("No interface in the XML"));
}

const InterfaceDescription::Member *InterfaceDescription::member(const QString &name) const
{
    // The pointer leads into the hash, so it is valid only while this description lives unchanged.
    const auto found = m_members.constFind(name);
    return found == m_members.cend() ? nullptr : &*found;
}
