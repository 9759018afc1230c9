#pragma once

#include "FakeEncoder.h"
#include "NamedChild.h"
#include "NcardTable.h"
#include "RecordingDialogs.h"
#include "TestDatabase.h"
#include "data/udm.h"
#include "issuing/TForm_Main.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/TOracleSession.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <memory>

// The main window on a fake encoder, with the data module it saves through (not logged on until
// logOn) and a recorder for its boxes. Formats are Slovenian: dd.MM.yyyy and a decimal comma.
class IssuingFixture
{
public:
    explicit IssuingFixture(std::unique_ptr<FakeEncoder> fake = std::make_unique<FakeEncoder>())
    {
        LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
        LocaleFormat::setLongTimeFormat(QStringLiteral("HH:mm:ss"));
        LocaleFormat::setDecimalSeparator(QLatin1Char(','));
        DM = new TDM;
        encoder = fake.get();
        window = std::make_unique<TForm_Main>(std::move(fake));
    }

    ~IssuingFixture()
    {
        delete DM;
        DM = nullptr;
    }

    IssuingFixture(const IssuingFixture &) = delete;
    IssuingFixture &operator=(const IssuingFixture &) = delete;

    void logOn(const TestDatabase &db)
    {
        db.setLogon(*DM->GlavniSession);
        DM->GlavniSession->LogOn();
    }

    // Expected encoder calls are written with "H" for the window's handle.
    QStringList withHandle(QStringList calls)
    {
        static const QRegularExpression handle(QStringLiteral("^(\\w+)\\(H([,)])"));
        const QString number = QString::number(window->Handle());
        for (QString &call : calls)
            call.replace(handle, QStringLiteral("\\1(") + number + QStringLiteral("\\2"));
        return calls;
    }

    RecordingDialogs dialogs;
    FakeEncoder *encoder;
    std::unique_ptr<TForm_Main> window;
};

// NCARD's rows, each as "NCARD|VELJA_OD|VELJA_DO|STEVILO_ZETONOV|ID_PLOVILA|ID_LASTNIKA|IME_PRIIMEK" with
// dates in ISO form and null as empty, sorted; seedRows writes rows of that form (empty is null).
namespace NcardRows {

inline QStringList read(TestDatabase &db)
{
    return ncardRows(db.second());
}

inline void seed(TestDatabase &db, const QStringList &rows)
{
    for (const QString &row : rows) {
        const QStringList fields = row.split(QLatin1Char('|'));
        QVariantList values;
        for (int column = 0; column < fields.size(); ++column) {
            const QString &field = fields.at(column);
            if (field.isEmpty())
                values << QVariant();
            else if (column == 1 || column == 2)
                values << QDate::fromString(field, Qt::ISODate);
            else if (column == 6)
                values << field;
            else
                values << field.toInt();
        }
        db.execute(QStringLiteral("INSERT INTO NCARD (NCARD, VELJA_OD, VELJA_DO, STEVILO_ZETONOV, ID_PLOVILA, "
                                  "ID_LASTNIKA, IME_PRIIMEK) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            values);
    }
}

} // namespace NcardRows
