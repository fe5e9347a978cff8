#include "SecretServiceTokenStore.h"

#include <QByteArray>
#include <QStringDecoder>

#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr char kSchemaName[] = "com.quillstreak.inkfence.token";

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T *p) const { Free(p); }
};
using Schema = std::unique_ptr<SecretSchema, Deleter<secret_schema_unref>>;
using Service = std::unique_ptr<SecretService, Deleter<g_object_unref>>;
using Attributes = std::unique_ptr<GHashTable, Deleter<g_hash_table_unref>>;
using Value = std::unique_ptr<SecretValue, Deleter<secret_value_unref>>;

// GDBus, finding no session bus, runs dbus-launch to start one whenever an X
// display is set. Asking the keychain must never start a bus, so we only go
// on when GDBus would use a bus that is already there.
bool sessionBusExists()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        return !address.isEmpty() && !address.contains("autolaunch:");
    }
    // The per-user bus socket, checked the way GDBus checks it.
    const std::unique_ptr<gchar, Deleter<g_free>> path(g_build_filename(g_get_user_runtime_dir(), "bus", nullptr));
    struct stat info {};
    return stat(path.get(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == geteuid();
}

// Items are found by `service` and `account` alone. libsecret still records
// the schema name as xdg:schema on the items it stores; DONT_MATCH_NAME only
// keeps lookups from requiring it, so an item another tool made with our two
// attributes is read and replaced too.
Schema schema()
{
    return Schema(secret_schema_new(kSchemaName, SECRET_SCHEMA_DONT_MATCH_NAME, "service",
                                    SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING,
                                    nullptr));
}

Attributes attributesFor(const FocusServer &server)
{
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(kSchemaName));
    g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(server.rawValue().toUtf8().constData()));
    return attributes;
}

// The Secret Service itself, not libsecret's password calls: those switch to
// an encrypted file of libsecret's own under Flatpak, Snap or SECRET_BACKEND.
Service connect()
{
    if (!sessionBusExists())
        return nullptr;
    GError *error = nullptr;
    Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    g_clear_error(&error);
    return service;
}

// Every item of this environment, in every collection. secret_service_clear
// passes over locked items, and a locked item cannot be deleted, yet a read
// unlocks it with a prompt: a token given up at sign-out would come back at
// the next start. So unlock the same way first. When the user declines, the
// locked items stay, and so does any token in them.
void clear(SecretService *service, const FocusServer &server)
{
    GError *error = nullptr;
    GList *items = secret_service_search_sync(service, schema().get(), attributesFor(server).get(),
                                              SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                                              nullptr, &error);
    g_clear_error(&error);
    for (GList *node = items; node; node = node->next) {
        secret_item_delete_sync(SECRET_ITEM(node->data), nullptr, &error);
        g_clear_error(&error);
    }
    g_list_free_full(items, g_object_unref);
}

} // namespace

std::optional<QString> SecretServiceTokenStore::read(const FocusServer &server)
{
    const Service service = connect();
    if (!service)
        return std::nullopt;
    GError *error = nullptr;
    const Value value(
        secret_service_lookup_sync(service.get(), schema().get(), attributesFor(server).get(), nullptr, &error));
    g_clear_error(&error);
    if (!value)
        return std::nullopt;

    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    // Stateless: a sequence cut off at the end is an error too. The BOM flag
    // keeps a leading U+FEFF, so what comes back is exactly what was saved.
    QStringDecoder decode(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString token = decode(QByteArrayView(bytes, qsizetype(length)));
    if (decode.hasError())
        return std::nullopt;
    return token;
}

bool SecretServiceTokenStore::save(const QString &token, const FocusServer &server)
{
    const Service service = connect();
    if (!service)
        return false;
    // Remove, then add, so a replaced token never lingers in an old item.
    clear(service.get(), server);

    const QByteArray bytes = token.toUtf8();
    const Value value(secret_value_new(bytes.constData(), bytes.size(), "text/plain"));
    const QByteArray label = QStringLiteral("Inkfence (%1)").arg(server.label()).toUtf8();
    GError *error = nullptr;
    const bool stored = secret_service_store_sync(service.get(), schema().get(), attributesFor(server).get(),
                                                  SECRET_COLLECTION_DEFAULT, label.constData(), value.get(),
                                                  nullptr, &error);
    g_clear_error(&error);
    return stored;
}

void SecretServiceTokenStore::remove(const FocusServer &server)
{
    if (const Service service = connect())
        clear(service.get(), server);
}
