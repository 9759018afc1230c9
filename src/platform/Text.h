#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>

// A character of code 32 or below: a blank or a control character.
inline bool isBlankOrControl(QChar character)
{
    return character.unicode() <= 32;
}

inline bool isBlankOrControl(char character)
{
    return static_cast<uchar>(character) <= 32;
}

// The text without leading and trailing blanks and control characters; for QStringView and QByteArrayView.
template <typename View>
View trimBlanks(View text)
{
    while (!text.isEmpty() && isBlankOrControl(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlankOrControl(text.back()))
        text.chop(1);
    return text;
}

inline QString trimBlanks(const QString &text)
{
    return trimBlanks(QStringView(text)).toString();
}

// The text's first `count` characters, counted as code points: a surrogate pair is never cut in two.
inline QString leftCodePoints(const QString &text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count && end < text.size(); ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

// A 32-bit sum that wraps as the machine's integers do, without undefined behaviour.
inline int32_t wrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
