#include "platform/linux/SecretServiceTokenStore.h"

#include "KeyringDaemon.h"

#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QTest>

#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace {
// What a case does to the token of an environment.
enum class Operation { Remove, Save };
}

Q_DECLARE_METATYPE(FocusServer)
Q_DECLARE_METATYPE(KeyringDaemon::Answer)
Q_DECLARE_METATYPE(Operation)

using namespace Qt::StringLiterals;

namespace {

constexpr char kService[] = "com.quillstreak.inkfence.token";

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T *p) const { Free(p); }
};
using Service = std::unique_ptr<SecretService, Deleter<g_object_unref>>;
using Collection = std::unique_ptr<SecretCollection, Deleter<g_object_unref>>;
using Attributes = std::unique_ptr<GHashTable, Deleter<g_hash_table_unref>>;
using Value = std::unique_ptr<SecretValue, Deleter<secret_value_unref>>;

struct Item {
    QString path;
    QString label;
    QMap<QString, QString> attributes;
    QByteArray secret; // empty while locked
    bool locked = false;
};

Service secretService()
{
    return Service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr));
}

Attributes ourAttributes(const char *account = nullptr, const char *tag = nullptr)
{
    Attributes attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char *>("service"), const_cast<char *>(kService));
    if (account)
        g_hash_table_insert(attributes.get(), const_cast<char *>("account"), const_cast<char *>(account));
    if (tag)
        g_hash_table_insert(attributes.get(), const_cast<char *>("tag"), const_cast<char *>(tag));
    return attributes;
}

// Every item carrying our service attribute, read behind the store's back.
// It never unlocks anything, so it never prompts.
QList<Item> itemsInKeyring()
{
    QList<Item> items;
    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
    GList *found = secret_service_search_sync(secretService().get(), nullptr, ourAttributes().get(), flags,
                                              nullptr, nullptr);
    for (GList *node = found; node; node = node->next) {
        auto *secretItem = static_cast<SecretItem *>(node->data);
        Item item;
        item.path = QString::fromUtf8(g_dbus_proxy_get_object_path(G_DBUS_PROXY(secretItem)));
        item.locked = secret_item_get_locked(secretItem);
        const std::unique_ptr<gchar, Deleter<g_free>> label(secret_item_get_label(secretItem));
        item.label = QString::fromUtf8(label.get());
        const Attributes attributes(secret_item_get_attributes(secretItem));
        GHashTableIter it;
        gpointer key, value;
        g_hash_table_iter_init(&it, attributes.get());
        while (g_hash_table_iter_next(&it, &key, &value))
            item.attributes.insert(QString::fromUtf8(static_cast<char *>(key)),
                                   QString::fromUtf8(static_cast<char *>(value)));
        if (const Value secret{secret_item_get_secret(secretItem)}) {
            gsize length = 0;
            const gchar *bytes = secret_value_get(secret.get(), &length);
            item.secret = QByteArray(bytes, qsizetype(length));
        }
        items.append(item);
    }
    g_list_free_full(found, g_object_unref);
    return items;
}

// An item with our attributes but any bytes at all, as another program might
// leave, in the collection of that alias. An item with the same attributes is
// replaced; one with another tag is kept beside it.
bool storeRaw(const QByteArray &bytes, const char *account, const char *collection = SECRET_COLLECTION_DEFAULT,
              const char *tag = nullptr)
{
    const Value value(secret_value_new(bytes.constData(), bytes.size(), "application/octet-stream"));
    return secret_service_store_sync(secretService().get(), nullptr, ourAttributes(account, tag).get(), collection,
                                     "raw", value.get(), nullptr, nullptr);
}

Collection loginCollection()
{
    return Collection(secret_collection_for_alias_sync(secretService().get(), SECRET_COLLECTION_DEFAULT,
                                                       SECRET_COLLECTION_NONE, nullptr, nullptr));
}

// Locks the login collection, as a desktop does at a screen lock; that needs
// no prompt. Unlocking does.
bool setLoginLocked(bool locked)
{
    const Collection login = loginCollection();
    if (!login)
        return false;
    GList objects{login.get(), nullptr, nullptr};
    const auto change = locked ? secret_service_lock_sync : secret_service_unlock_sync;
    return change(secretService().get(), &objects, nullptr, nullptr, nullptr) == 1;
}

// Anything at warning level or above that GLib, libsecret or gcr logs; the
// mock prompter logs from a thread of its own.
QMutex g_logMutex;
QStringList g_logged;

GLogWriterOutput recordLog(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer)
{
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE)) {
        const std::unique_ptr<gchar, Deleter<g_free>> line(g_log_writer_format_fields(level, fields, count, FALSE));
        const QMutexLocker lock(&g_logMutex);
        g_logged.append(QString::fromUtf8(line.get()));
    }
    return G_LOG_WRITER_HANDLED;
}

QStringList takeLogged()
{
    const QMutexLocker lock(&g_logMutex);
    return std::exchange(g_logged, {});
}

} // namespace

class TestSecretServiceTokenStore : public QObject {
    Q_OBJECT

    std::unique_ptr<KeyringDaemon> m_keyring;
    SecretServiceTokenStore m_store;
    const FocusServer m_production = FocusServer::production();
    const FocusServer m_emulator = FocusServer::emulator();

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("INKFENCE_PRIVATE_KEYRING"))
            QSKIP("Run through with-private-bus.sh (ctest does): this test starts a keyring on the session bus.");
        g_log_set_writer_func(recordLog, nullptr, nullptr);
        m_keyring = std::make_unique<KeyringDaemon>();
        QVERIFY2(m_keyring->isReady(), qPrintable(m_keyring->errorString()));
    }

    void cleanupTestCase() { m_keyring.reset(); }

    // Every case starts from an empty, unlocked keyring and must log nothing
    // at all.
    void init()
    {
        // A case that failed may have left an answer queued, which would
        // answer this case's prompt: start afresh.
        if (m_keyring->promptPending()) {
            m_keyring.reset();
            secret_service_disconnect(); // its session was with the old daemon
            m_keyring = std::make_unique<KeyringDaemon>();
            QVERIFY2(m_keyring->isReady(), qPrintable(m_keyring->errorString()));
        }
        if (secret_collection_get_locked(loginCollection().get())) {
            m_keyring->expectPrompt(KeyringDaemon::Answer::Password);
            QVERIFY(setLoginLocked(false));
        }
        secret_service_clear_sync(secretService().get(), nullptr, ourAttributes().get(), nullptr, nullptr);
        QCOMPARE(itemsInKeyring().size(), 0);
        takeLogged();
        QTest::failOnWarning(QRegularExpression(u".*"_s));
    }

    // Also: every prompt a case expected came, and no other (the mock
    // prompter logs a prompt it has no answer for).
    void cleanup()
    {
        QCOMPARE(takeLogged(), QStringList());
        QVERIFY2(!m_keyring->promptPending(), "an expected prompt never came");
    }

    void savedTokenReadsBackAsExactUtf8_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("ASCII") << u"qs_live_4f8a9c2e71"_s;
        QTest::newRow("beyond Latin-1") << u"жетон-✓-🖋"_s;
        QTest::newRow("leading BOM") << u"\uFEFFtoken"_s;
        QTest::newRow("embedded NUL") << QString(u"ab\0cd"_s);
        QTest::newRow("long") << QString(8192, u'x');
    }

    void savedTokenReadsBackAsExactUtf8()
    {
        QFETCH(QString, token);
        QVERIFY(m_store.save(token, m_production));
        QCOMPARE(m_store.read(m_production), token);
        const QList<Item> items = itemsInKeyring();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].secret, token.toUtf8()); // no terminator, no other encoding
    }

    void itemIsLabelledAndTaggedForItsEnvironment_data()
    {
        QTest::addColumn<FocusServer>("server");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("account");
        QTest::newRow("production") << FocusServer::production() << u"Inkfence (Quillstreak)"_s << u"production"_s;
        QTest::newRow("emulator") << FocusServer::emulator() << u"Inkfence (Local emulator)"_s << u"emulator"_s;
    }

    void itemIsLabelledAndTaggedForItsEnvironment()
    {
        QFETCH(FocusServer, server);
        QFETCH(QString, label);
        QFETCH(QString, account);
        QVERIFY(m_store.save(u"t"_s, server));
        const QList<Item> items = itemsInKeyring();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].label, label);
        // xdg:schema is libsecret's own record of the schema name.
        const QMap<QString, QString> attributes{{u"service"_s, QString::fromLatin1(kService)},
                                                {u"account"_s, account},
                                                {u"xdg:schema"_s, QString::fromLatin1(kService)}};
        QCOMPARE(items[0].attributes, attributes);
    }

    void savingAgainReplacesTheItem()
    {
        QVERIFY(m_store.save(u"first"_s, m_production));
        const QList<Item> before = itemsInKeyring();
        QCOMPARE(before.size(), 1);

        QVERIFY(m_store.save(u"second"_s, m_production));
        const QList<Item> after = itemsInKeyring();
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].secret, "second"_ba);
        // A new item, not the old one updated in place.
        QVERIFY(after[0].path != before[0].path);
        QCOMPARE(m_store.read(m_production), u"second"_s);
    }

    void environmentsAreKeptApart()
    {
        QVERIFY(m_store.save(u"live"_s, m_production));
        QCOMPARE(m_store.read(m_emulator), std::nullopt);

        QVERIFY(m_store.save(u"local"_s, m_emulator));
        QCOMPARE(m_store.read(m_production), u"live"_s);
        QCOMPARE(m_store.read(m_emulator), u"local"_s);

        m_store.remove(m_production);
        QCOMPARE(m_store.read(m_production), std::nullopt);
        QCOMPARE(m_store.read(m_emulator), u"local"_s);
    }

    void removingWhatIsNotThereIsHarmless()
    {
        QVERIFY(m_store.save(u"local"_s, m_emulator));
        m_store.remove(m_production);
        m_store.remove(m_production);
        QCOMPARE(m_store.read(m_production), std::nullopt);
        QCOMPARE(itemsInKeyring().size(), 1);
        QCOMPARE(m_store.read(m_emulator), u"local"_s);
    }

    void itemThatIsNotUtf8ReadsAsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("stray continuation byte") << "\x80token"_ba;
        QTest::newRow("byte never used in UTF-8") << "tok\xffn"_ba;
        QTest::newRow("sequence cut off at the end") << "token\xe2\x82"_ba;
        QTest::newRow("overlong encoding") << "\xc0\xaftoken"_ba;
        QTest::newRow("UTF-16 surrogate") << "\xed\xa0\x80token"_ba;
        QTest::newRow("beyond U+10FFFF") << "\xf4\x90\x80\x80"_ba;
    }

    void itemThatIsNotUtf8ReadsAsNothing()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(storeRaw(bytes, "production"));
        QCOMPARE(m_store.read(m_production), std::nullopt);

        // Saving over it still works and leaves only the new item.
        QVERIFY(m_store.save(u"fresh"_s, m_production));
        QCOMPARE(m_store.read(m_production), u"fresh"_s);
        QCOMPARE(itemsInKeyring().size(), 1);
    }

    // A desktop locks the keyring at a screen lock or after a while. A token
    // given up then must still go, or the next start reads it back: the
    // user is asked once to unlock, and every item of the environment goes,
    // wherever it is.
    void lockedItemsAreDeleted_data()
    {
        QTest::addColumn<QByteArrayList>("collections"); // where the old items are, by alias
        QTest::addColumn<Operation>("operation");
        const QByteArray login = SECRET_COLLECTION_DEFAULT;
        const QByteArray session = SECRET_COLLECTION_SESSION;
        QTest::newRow("remove one") << QByteArrayList{login} << Operation::Remove;
        QTest::newRow("remove two in one collection") << QByteArrayList{login, login} << Operation::Remove;
        QTest::newRow("remove from locked and unlocked") << QByteArrayList{login, session} << Operation::Remove;
        QTest::newRow("save over one") << QByteArrayList{login} << Operation::Save;
        QTest::newRow("save over locked and unlocked") << QByteArrayList{login, session} << Operation::Save;
    }

    void lockedItemsAreDeleted()
    {
        QFETCH(QByteArrayList, collections);
        QFETCH(Operation, operation);
        for (qsizetype i = 0; i < collections.size(); ++i)
            QVERIFY(storeRaw("old", "production", collections[i].constData(), QByteArray::number(i).constData()));
        QVERIFY(m_store.save(u"local"_s, m_emulator));
        QVERIFY(setLoginLocked(true));
        const QList<Item> before = itemsInKeyring();
        QCOMPARE(before.size(), collections.size() + 1);
        for (const Item &item : before)
            QCOMPARE(item.locked, item.path.startsWith(u"/org/freedesktop/secrets/collection/login/"_s));

        m_keyring->expectPrompt(KeyringDaemon::Answer::Password);
        if (operation == Operation::Remove)
            m_store.remove(m_production);
        else
            QVERIFY(m_store.save(u"new"_s, m_production));

        QByteArrayList production;
        for (const Item &item : itemsInKeyring()) {
            if (item.attributes.value(u"account"_s) == u"production"_s)
                production.append(item.locked ? "(locked)"_ba : item.secret);
        }
        QCOMPARE(production, operation == Operation::Save ? QByteArrayList{"new"} : QByteArrayList{});
        QCOMPARE(m_store.read(m_production), operation == Operation::Save ? std::optional(u"new"_s) : std::nullopt);
        QCOMPARE(m_store.read(m_emulator), u"local"_s);
    }

    // Reading answers the same prompt, so what deleting unlocks is what a
    // read would have found.
    void lockedItemReadsBackOnceUnlocked()
    {
        QVERIFY(m_store.save(u"kept"_s, m_production));
        QVERIFY(setLoginLocked(true));
        QVERIFY(itemsInKeyring().value(0).locked);
        m_keyring->expectPrompt(KeyringDaemon::Answer::Password);
        QCOMPARE(m_store.read(m_production), u"kept"_s);
    }

    // The user may say no to the prompt: the locked item stays, removing
    // stays silent and reading finds nothing.
    void declinedUnlockKeepsTheLockedItem_data()
    {
        QTest::addColumn<KeyringDaemon::Answer>("answer");
        QTest::newRow("cancelled") << KeyringDaemon::Answer::Cancel;
        QTest::newRow("dismissed") << KeyringDaemon::Answer::Dismiss;
    }

    void declinedUnlockKeepsTheLockedItem()
    {
        QFETCH(KeyringDaemon::Answer, answer);
        QVERIFY(m_store.save(u"kept"_s, m_production));
        QVERIFY(setLoginLocked(true));

        m_keyring->expectPrompt(answer);
        m_store.remove(m_production);
        QVERIFY2(!m_keyring->promptPending(), "remove() did not ask to unlock");

        m_keyring->expectPrompt(answer);
        QCOMPARE(m_store.read(m_production), std::nullopt);

        const QList<Item> items = itemsInKeyring();
        QCOMPARE(items.size(), 1);
        QVERIFY(items[0].locked);
    }
};

QTEST_GUILESS_MAIN(TestSecretServiceTokenStore)
#include "tst_secretservicetokenstore.moc"
