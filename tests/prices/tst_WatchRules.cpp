#include "THistoryRecords.h"
#include "TWatchRules.h"

#include <QRandomGenerator>
#include <QtTest>

// The rules read from the history: the product keys of a comparison, the marks and texts of a
// product's history, and when a watched product's check tells the user. The notice rules run
// over a replay of generated prices, checked against what the series itself says.
namespace {
const QDateTime kStart(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC);

TWatch watch(qint64 target, bool newLow = false)
{
    TWatch w;
    w.Key = QStringLiteral("星弧|s12 pro|8+256");
    w.Name = QStringLiteral("星弧 S12 Pro 8+256G");
    w.TargetFen = target;
    w.NotifyNewLow = newLow;
    return w;
}

// A product's readings over the days: 0 for a day without a check, -1 for a failed or empty one.
struct Series
{
    qint64 Target = 0;
    bool NewLow = false;
    QList<qint64> Days;
};

QList<Series> replay(quint32 seed, int products, int days)
{
    QRandomGenerator random(seed);
    QList<Series> all;
    for (int p = 0; p < products; ++p) {
        Series s;
        const qint64 start = 100000 + random.bounded(400000);
        s.Target = start - start / 20 * random.bounded(4); // at, or up to 15 % below, the first price
        s.NewLow = random.bounded(2) == 1;
        qint64 price = start;
        for (int d = 0; d < days; ++d) {
            const int dice = random.bounded(100);
            if (dice < 10) {
                s.Days.append(0); // no check that day
                continue;
            }
            if (dice < 20) {
                s.Days.append(-1); // the check read nothing
                continue;
            }
            // Drops and rises of up to 8 %, now and then a sale of 20 % that ends the next day.
            price += price * (random.bounded(17) - 8) / 100;
            price = qMax<qint64>(price, 1000);
            s.Days.append(dice >= 95 ? price * 4 / 5 : price);
        }
        all.append(s);
    }
    return all;
}
} // namespace

Q_DECLARE_METATYPE(TWatch)

class tst_WatchRules : public QObject
{
    Q_OBJECT
private slots:
    void comparisonOf_data();
    void comparisonOf();
    void marks_data();
    void marks();
    void checkWatch_data();
    void checkWatch();
    void replayNotices_data();
    void replayNotices();
};

void tst_WatchRules::comparisonOf_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("key"); // empty: left out
    QTest::addColumn<QString>("keptAddress");

    const QString phone = QStringLiteral("华为 P60 Pro 8+256G 全网通 5G手机");
    QTest::newRow("grouped: the group's key") << phone << qint64(269900) << "https://a.example/1"
                                              << "华为|p60 pro|8+256"
                                              << "https://a.example/1";
    QTest::newRow("alone: its address")
        << QStringLiteral("手机壳 硅胶") << qint64(990) << "https://a.example/case?id=7"
        << "@https://a.example/case?id=7"
        << "https://a.example/case?id=7";
    QTest::newRow("user and password dropped")
        << QStringLiteral("钢化膜 9H") << qint64(1500) << "https://me:secret@a.example/x"
        << "@https://a.example/x"
        << "https://a.example/x";
    QTest::newRow("a page's endless title: cut")
        << QStringLiteral("壳").repeated(5000) << qint64(990) << "https://a.example/long"
        << "@https://a.example/long"
        << "https://a.example/long";
    QTest::newRow("no price: left out") << phone << qint64(0) << "https://a.example/2"
                                        << ""
                                        << "";
    QTest::newRow("alone without address: left out") << QStringLiteral("钢化膜 9H") << qint64(1500) << ""
                                                     << ""
                                                     << "";
}

void tst_WatchRules::comparisonOf()
{
    QFETCH(QString, title);
    QFETCH(qint64, fen);
    QFETCH(QString, address);
    QFETCH(QString, key);
    QFETCH(QString, keptAddress);

    // Two more offers of the phone, so that the grouping sees a product with a group.
    QList<TOffer> offers;
    for (const QString &shop : {QStringLiteral("京东商城"), QStringLiteral("当当网")})
        offers.append({shop, QStringLiteral("华为 P60 Pro 8+256G 官方正品"), 279900,
            QUrl(QStringLiteral("https://b.example/") + shop), {}, {}});
    offers.append({QStringLiteral("苏宁易购"), title, fen, QUrl(address), {}, {}});
    const QString keyword = QStringLiteral("手机");
    const THistoryComparison c = HistoryComparisonOf(keyword, {QStringLiteral("京东商城")}, offers,
        TProductGrouping::Group(offers, keyword), kStart.toLocalTime());

    QCOMPARE(c.Time, kStart);
    QCOMPARE(c.Time.timeSpec(), Qt::UTC);
    QCOMPARE(c.Observations.size(), key.isEmpty() ? 2 : 3);
    QCOMPARE(c.Observations.at(0).ProductKey, QStringLiteral("华为|p60 pro|8+256"));
    if (key.isEmpty())
        return;
    const THistoryObservation &o = c.Observations.last();
    QCOMPARE(o.ProductKey, key);
    QCOMPARE(o.Address.toString(), keptAddress);
    QCOMPARE(o.Title, title.left(kMaxHistoryTitle));
    QCOMPARE(o.ProductName, key.startsWith(QLatin1Char('@')) ? o.Title : c.Observations.at(0).ProductName);
}

void tst_WatchRules::marks_data()
{
    QTest::addColumn<qint64>("today");
    QTest::addColumn<qint64>("lowest");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QDateTime>("lowestTime");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("lowText");

    const QDateTime nov11(QDate(QDate::currentDate().year(), 11, 11), QTime(12, 0));
    const QDateTime lastYear(QDate(QDate::currentDate().year() - 1, 6, 18), QTime(12, 0));
    QTest::newRow("never seen") << qint64(279900) << qint64(0) << qint64(0) << QDateTime() << ""
                                << "";
    QTest::newRow("below the lowest") << qint64(269900) << qint64(279900) << qint64(299900) << nov11 << "好价"
                                      << "历史最低 ¥2,799（11月11日）";
    QTest::newRow("5 % above the lowest")
        << qint64(105000) << qint64(100000) << qint64(120000) << nov11 << "好价"
        << "历史最低 ¥1,000（11月11日）";
    QTest::newRow("just over 5 %: the fall")
        << qint64(105001) << qint64(100000) << qint64(120000) << nov11 << "↓12%"
        << "历史最低 ¥1,000（11月11日）";
    QTest::newRow("rose since last") << qint64(130000) << qint64(100000) << qint64(120000) << nov11 << ""
                                     << "历史最低 ¥1,000（11月11日）";
    QTest::newRow("fell less than 1 %") << qint64(119500) << qint64(100000) << qint64(120000) << nov11 << ""
                                        << "历史最低 ¥1,000（11月11日）";
    QTest::newRow("fen and another year")
        << qint64(1234567) << qint64(1099950) << qint64(1234567) << lastYear << ""
        << QStringLiteral("历史最低 ¥10,999.5（%1年6月18日）").arg(lastYear.date().year());
}

void tst_WatchRules::marks()
{
    QFETCH(qint64, today);
    QFETCH(qint64, lowest);
    QFETCH(qint64, last);
    QFETCH(QDateTime, lowestTime);
    QFETCH(QString, mark);
    QFETCH(QString, lowText);

    THistorySummary summary;
    summary.LowestFen = lowest;
    summary.LowestTime = lowestTime.toUTC();
    summary.LastFen = last;
    QCOMPARE(HistoryMark(today, summary), mark);
    QCOMPARE(HistoryLowText(summary), lowText);
}

void tst_WatchRules::checkWatch_data()
{
    QTest::addColumn<TWatch>("before");
    QTest::addColumn<qint64>("reading");
    QTest::addColumn<QString>("notice"); // empty: none
    QTest::addColumn<bool>("armedAfter");
    QTest::addColumn<qint64>("lastAfter");
    QTest::addColumn<qint64>("lowestAfter");

    TWatch seen = watch(280000, true);
    seen.LastFen = 299900;
    seen.LowestFen = 289900;
    seen.LastShop = QStringLiteral("当当网");
    TWatch disarmed = seen;
    disarmed.Armed = false;
    disarmed.LastFen = 269900;
    disarmed.LowestFen = 269900;

    QTest::newRow("first check below the target")
        << watch(280000) << qint64(269900) << "星弧 S12 Pro 8+256G：¥2,699（京东商城）" << false
        << qint64(269900) << qint64(269900);
    QTest::newRow("failed reading changes nothing")
        << disarmed << qint64(0) << "" << false << qint64(269900) << qint64(269900);
    QTest::newRow("crossing") << seen << qint64(279900) << "星弧 S12 Pro 8+256G：¥2,999 → ¥2,799（京东商城）"
                              << false << qint64(279900) << qint64(279900);
    disarmed.NotifyNewLow = false;
    QTest::newRow("still below: no repeat")
        << disarmed << qint64(259900) << "" << false << qint64(259900) << qint64(259900);
    QTest::newRow("at the target: re-armed")
        << disarmed << qint64(280000) << "" << true << qint64(280000) << qint64(269900);
    seen.TargetFen = 100000;
    QTest::newRow("new all-time low")
        << seen << qint64(288800) << "星弧 S12 Pro 8+256G：¥2,999 → ¥2,888（京东商城）" << true
        << qint64(288800) << qint64(288800);
}

void tst_WatchRules::checkWatch()
{
    QFETCH(TWatch, before);
    QFETCH(qint64, reading);
    QFETCH(QString, notice);
    QFETCH(bool, armedAfter);
    QFETCH(qint64, lastAfter);
    QFETCH(qint64, lowestAfter);

    TWatch w = before;
    const QDateTime now = kStart.addDays(3);
    const QUrl address(QStringLiteral("https://item.jd.example/1.html"));
    const QList<TWatchNotice> notices = CheckWatch(w, reading, QStringLiteral("京东商城"), address, now);
    QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
    if (!notices.isEmpty()) {
        QCOMPARE(notices.first().Text(), notice);
        QCOMPARE(notices.first().Key, before.Key);
        QCOMPARE(notices.first().Address, address);
    }
    QCOMPARE(w.Armed, armedAfter);
    QCOMPARE(w.LastFen, lastAfter);
    QCOMPARE(w.LowestFen, lowestAfter);
    QCOMPARE(w.LastChecked, now);
    QCOMPARE(w.LastShop, reading > 0 ? QStringLiteral("京东商城") : before.LastShop);
}

void tst_WatchRules::replayNotices_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 20261111") << 20261111u;
    QTest::newRow("seed 618") << 618u;
}

// 100 products over 30 days. What should be notified is read from each series as it stands: a
// crossing on a reading below the target whose previous reading (failed and missing days not
// counted) was at or above it, or that is the first reading; a new low, when asked for, on a
// reading below every earlier one that is not a crossing.
void tst_WatchRules::replayNotices()
{
    QFETCH(quint32, seed);
    const QList<Series> series = replay(seed, 100, 30);
    QSet<QString> expectedCrossings, expectedLows, crossings, lows;
    int failed = 0;
    for (int p = 0; p < series.size(); ++p) {
        const Series &s = series.at(p);
        qint64 previous = 0, lowest = 0;
        for (int d = 0; d < s.Days.size(); ++d) {
            const qint64 r = s.Days.at(d);
            failed += r < 0;
            if (r <= 0)
                continue;
            const QString at = QStringLiteral("%1/%2").arg(p).arg(d);
            const bool crossing = r < s.Target && (previous == 0 || previous >= s.Target);
            if (crossing)
                expectedCrossings.insert(at);
            else if (s.NewLow && lowest > 0 && r < lowest)
                expectedLows.insert(at);
            previous = r;
            lowest = lowest == 0 ? r : qMin(lowest, r);
        }
    }

    for (int p = 0; p < series.size(); ++p) {
        TWatch w = watch(series.at(p).Target, series.at(p).NewLow);
        for (int d = 0; d < series.at(p).Days.size(); ++d) {
            const qint64 r = series.at(p).Days.at(d);
            if (r == 0)
                continue; // a missing day: no check at all
            const QString at = QStringLiteral("%1/%2").arg(p).arg(d);
            for (const TWatchNotice &n :
                CheckWatch(w, r, QStringLiteral("网店"), QUrl(), kStart.addDays(d))) {
                QVERIFY2(r > 0, qPrintable(at + QStringLiteral(": a notice from a failed reading")));
                QCOMPARE(n.NewFen, r);
                QSet<QString> &into = n.NewLow ? lows : crossings;
                QVERIFY2(!into.contains(at), qPrintable(at + QStringLiteral(": notified twice")));
                into.insert(at);
            }
        }
    }
    QCOMPARE(crossings, expectedCrossings);
    QCOMPARE(lows, expectedLows);
    // The replay has to hold what the rules are about, or it proves nothing.
    QVERIFY(expectedCrossings.size() >= 50);
    QVERIFY(expectedLows.size() >= 20);
    QVERIFY(failed >= 200);
    qInfo("%lld crossings, %lld new lows, %d failed readings", qint64(crossings.size()), qint64(lows.size()),
        failed);
}

QTEST_APPLESS_MAIN(tst_WatchRules)
#include "tst_WatchRules.moc"
