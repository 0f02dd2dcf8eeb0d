/*
 * Checks the string-list helpers: joining and splitting lines, comma and delimited text with
 * quoting, Name=Value lines, and saving and loading in several encodings. The helpers are free
 * functions over a QStringList; setValue changes the list it is given, and the file tests read the
 * raw bytes as well as the loaded lines.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"

using namespace rtl;

TEST(StringList, TextJoinsWithCrLfAndSplitsOnAnyLineEnd) {
    EXPECT_EQ(text({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(text({}), "");
    struct Case { const char* in; QStringList want; };
    // CR LF counts as one line end, but LF CR as two, hence the empty item in "a\n\rb". A line end
    // at the very end adds no empty item.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}}, {"a\r\n", {"a"}}, {"", {}},       {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},         {"a\nb\rc", {"a", "b", "c"}},     {"a\n\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromText(c.in), c.want) << c.in;
}

TEST(StringList, CommaTextQuotesAsTheLibrary) {
    struct Case { QStringList list; const char* want; };
    // A list with one empty item is written as a quoted pair, to tell it from the empty list.
    // After another item a trailing comma is enough, as in "a,".
    const Case cases[] = {
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y"}, "\"x,y\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{""}, "\"\""},
        {{"a", ""}, "a,"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commaText(c.list), c.want) << c.want;
        EXPECT_EQ(fromCommaText(c.want), c.list) << c.want;
    }
    EXPECT_EQ(fromCommaText("a b, c"), QStringList({"a", "b", "c"})) << "blanks split unquoted items";
    EXPECT_EQ(fromCommaText("\"unclosed"), QStringList({"unclosed"}));
}

TEST(StringList, DelimitedTextWithOtherDelimiterAndQuote) {
    EXPECT_EQ(delimitedText({"a;b", "c"}, QLatin1Char(';'), QLatin1Char('\'')), "'a;b';c");
    EXPECT_EQ(fromDelimitedText("'a;b';c", QLatin1Char(';'), QLatin1Char('\'')), QStringList({"a;b", "c"}));
    // The last argument, true, makes the delimiter the sole separator, so the blank in "a b" stays
    // inside the item.
    EXPECT_EQ(fromDelimitedText("a b;c", QLatin1Char(';'), QLatin1Char('"'), true), QStringList({"a b", "c"}));
}

TEST(StringList, NameValueLines) {
    QStringList list{"ModoOperacao=1", "NumeroAutomatico=", "semigual", "URL=http://x/?a=b"};
    // Names are matched without regard to case, and a line is split at its first equals sign, so
    // the URL keeps its later one. A line without the sign has neither name nor value.
    EXPECT_EQ(value(list, "modooperacao"), "1");
    EXPECT_EQ(value(list, "URL"), "http://x/?a=b");
    EXPECT_EQ(value(list, "NumeroAutomatico"), "");
    EXPECT_EQ(value(list, "semigual"), "");
    EXPECT_EQ(indexOfName(list, "url"), 3);
    EXPECT_EQ(indexOfName(list, "x"), -1);
    EXPECT_EQ(name(list, 0), "ModoOperacao");
    EXPECT_EQ(name(list, 2), "");
    EXPECT_EQ(valueFromIndex(list, 3), "http://x/?a=b");
    EXPECT_EQ(valueFromIndex(list, 2), "");

    setValue(list, "modooperacao", "2");
    // The whole line is rewritten, so it takes the spelling of the name passed in.
    EXPECT_EQ(list[0], "modooperacao=2");
    setValue(list, "Novo", "v");
    EXPECT_EQ(list.back(), "Novo=v");
    setValue(list, "URL", "");
    EXPECT_EQ(indexOfName(list, "URL"), -1) << "an empty value removes the line";
    setValue(list, "Ausente", "");
    // Four lines, plus "Novo", minus "URL", makes four; clearing a name that is not there adds
    // nothing.
    EXPECT_EQ(list.size(), 4);
}

TEST(StringList, SaveAndLoadInEachEncoding) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    const QStringList lines{QString::fromUtf8("Ação €"), "linha 2"};

    saveToFile(lines, path, Encoding::Ansi);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("A\xE7\xE3o \x80\r\nlinha 2\r\n"));
    // Closed before the next save, because the same path is written again and the same QFile is
    // reopened.
    f.close();
    EXPECT_EQ(loadFromFile(path, Encoding::Ansi), lines);

    saveToFile(lines, path, Encoding::Utf8, true);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The literal is split because A is a hexadecimal digit and would otherwise be read as part of
    // the \xBF escape.
    EXPECT_TRUE(f.readAll().startsWith("\xEF\xBB\xBF" "A\xC3\xA7"));
    f.close();
    EXPECT_EQ(loadFromFile(path, Encoding::Utf8), lines) << "the byte-order mark is not text";

    saveToFile(lines, path, Encoding::Latin1);
    // Latin-1 has no euro sign, so this round trip loses it.
    EXPECT_EQ(loadFromFile(path, Encoding::Latin1), QStringList({QString::fromUtf8("Ação ?"), "linha 2"}));
}

TEST(StringList, FileErrorsRaiseFileExceptions) {
    QTemporaryDir dir;
    // The parent directory does not exist either, so saving to this path fails as well as loading.
    const QString missing = dir.filePath("nao/existe.txt");
    try {
        loadFromFile(missing, Encoding::Utf8);
        ADD_FAILURE() << "missing file loaded";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message.startsWith(QString::fromUtf8("Não foi possível abrir o arquivo \"%1\".").arg(missing))) << e.Message.toStdString();
    }
    EXPECT_THROW(saveToFile({"x"}, missing, Encoding::Utf8), EFCreateError);
}
