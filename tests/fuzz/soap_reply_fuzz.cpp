// libFuzzer target: the SOAP runtime's reply reader on arbitrary bytes, for a document-literal
// operation whose result is an object and for an RPC operation with a scalar result. Every
// input is read or refused with an Exception; what is read is taken into its object.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "platform/rtl/Exception.h"
#include "platform/soap/Remotable.h"
#include "platform/soap/THTTPRIO.h"

namespace {

using namespace soap;

// Building this object also fills the TypeRegistry, so it has to exist before a reply is read into
// a TFuzzRetorno.
struct Operations {
    OperationInfo literal;
    OperationInfo rpc;
    Operations() {
        // The type name is given just for List and Object fields, where it names the registered
        // type of the elements or of the nested object.
        auto field = [](const char* name, XsdType type, const char* typeName = nullptr) {
            FieldInfo f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.nillable = true;
            if (typeName)
                f.typeName = QString::fromLatin1(typeName);
            return f;
        };
        TypeRegistry::registerType({QStringLiteral("TFuzzItem"),
                                    QString(),
                                    QStringLiteral("urn:fuzz"),
                                    QString(),
                                    {field("Codigo", XsdType::Int), field("Texto", XsdType::String)},
                                    {},
                                    {},
                                    {}});
        // TFuzzItem is used twice by name, as list element and as single child, so one input can
        // reach both ways of nesting an object.
        TypeRegistry::registerType({QStringLiteral("TFuzzRetorno"),
                                    QString(),
                                    QStringLiteral("urn:fuzz"),
                                    QString(),
                                    {field("Itens", XsdType::List, "TFuzzItem"), field("Ok", XsdType::Boolean),
                                     field("Quando", XsdType::DateTime), field("Valor", XsdType::Decimal),
                                     field("Filho", XsdType::Object, "TFuzzItem")},
                                    {},
                                    {},
                                    {}});
        // The result's typeName must match the name registered above and the one given to the
        // TRemotable that receives the reply.
        literal.name = QStringLiteral("Enviar");
        literal.resultElement = QStringLiteral("EnviarResult");
        literal.result.type = XsdType::Object;
        literal.result.typeName = QStringLiteral("TFuzzRetorno");
        // No resultElement is set here, unlike the literal operation, and the result is a plain
        // string that needs no registered type.
        rpc.name = QStringLiteral("Consultar");
        rpc.result.type = XsdType::String;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the types are registered once per process and not again for each input.
    static const Operations ops;
    // QByteArray copies the input and ends it with a zero byte, which the fuzzer's buffer does not
    // promise.
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const SoapReply reply = THTTPRIO::ParseReply(body, ops.literal);
        if (reply.hasResult()) {
            TRemotable result(QStringLiteral("TFuzzRetorno"));
            readObject(reply.result, result);
        }
    } catch (const Exception&) {
    }
    // A separate try block: a body refused for the literal operation is still offered to the RPC
    // one.
    try {
        const SoapReply reply = THTTPRIO::ParseReply(body, ops.rpc);
        if (reply.hasResult())
            (void)reply.result.text();
    } catch (const Exception&) {
    }
    return 0;
}
