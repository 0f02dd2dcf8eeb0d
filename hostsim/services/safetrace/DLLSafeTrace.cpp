// The traceability vendor's library as the module calls it: envioXML posts the XML document to
// the service address with the user and password as Basic credentials and returns the
// service's reply, or "FALHA: " and the reason when the call cannot be made or the service
// answers with an error status. The texts come and go in the caller's code page untouched.
// The returned text belongs to the library until its next call (or until it is unloaded).

#include <cstdio>
#include <string>

#include <curl/curl.h>

namespace {

std::string resposta;

size_t guardar(char* dados, size_t tamanho, size_t quantidade, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * quantidade);
    return tamanho * quantidade;
}

std::string enviar(const char* url, const char* xml, const char* usuario, const char* senha) {
    if (!url || !*url)
        return "FALHA: endereço do serviço não informado";
    CURL* curl = curl_easy_init();
    if (!curl)
        return "FALHA: não foi possível iniciar a comunicação";
    std::string corpo;
    char erro[CURL_ERROR_SIZE] = {};
    curl_slist* cabecalhos = curl_slist_append(nullptr, "Content-Type: application/xml");
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, xml ? xml : "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, usuario ? usuario : "");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, senha ? senha : "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &corpo);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK)
        return std::string("FALHA: ") + (*erro ? erro : curl_easy_strerror(rc));
    if (status >= 400) {
        char linha[48];
        std::snprintf(linha, sizeof linha, "FALHA: HTTP %ld ", status);
        return linha + corpo;
    }
    return corpo;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* envioXML(const char* url, const char* xml,
                                                                       const char* usuario, const char* senha) {
    try {
        resposta = enviar(url, xml, usuario, senha);
    } catch (...) {
        resposta = "FALHA: erro interno da biblioteca";
    }
    return resposta.c_str();
}
