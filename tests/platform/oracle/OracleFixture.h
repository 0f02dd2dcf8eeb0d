#pragma once

// An embedded database with the Oracle dialect installed and a small schema, for the tests of
// the dialect: run() gives a statement's result as text rows, header first.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "platform/db/Engine.h"
#include "platform/db/oracle/OracleDialect.h"

struct sqlite3;

class OracleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Header line and rows, fields joined by '|', NULL as "~", dates "yyyy-MM-dd hh:mm:ss".
    QStringList run(const QString& sql, db::ParamList params = {});
    db::ExecResult exec(const QString& sql, db::ParamList& params);
    void exec(const QString& sql);
    // The error text a statement fails with, or "" when it succeeds.
    QString error(const QString& sql, db::ParamList params = {});
    QVariant scalar(const QString& sql, db::ParamList params = {});

    static db::Param in(const QString& name, const QVariant& value, db::FieldType type = db::FieldType::Unknown);
    static db::Param out(const QString& name, db::FieldType type = db::FieldType::Unknown);

    sqlite3* open(const QString& uri);

    std::shared_ptr<oracle::OracleDialect> dialect;
    sqlite3* db = nullptr;
    QString uri;
};

#include "QtPrinters.h"
