/*
 * Tests TapTempo, fed tap times in milliseconds, on the tempo it reports, the taps in its current
 * run and whether it is ready. Each row feeds its times in order and then checks that clear resets
 * the count and the tempo to 0.
 */
#include "library/taptempo.h"
#include "testenvironment.h"

// Tap sequences, as the times of the taps in milliseconds, and the tempo
// they give.
class TestTapTempo : public QObject
{
    Q_OBJECT

    static QList<qint64> steady(qint64 from, qint64 interval, int taps)
    {
        // Evenly spaced taps: steady(0, 500, 4) gives 0, 500, 1000 and 1500, which is 60000 / 500
        // = 120 BPM.
        QList<qint64> times;
        for (int i = 0; i < taps; ++i)
            times << from + i * interval;
        return times;
    }

private slots:
    void tempoOfTheTaps_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<double>("tempo");
        QTest::addColumn<int>("taps");
        QTest::addColumn<bool>("ready");
        // Four taps are ready and three are not, and a single odd tap, early, late or a skipped
        // beat, still gives 120. A gap of 2000 ms, from 3000 to 5000, restarts the run with two
        // taps, while 1999 ms does not; an earlier time such as 400 after 1000 also restarts it.
        QTest::newRow("steady") << steady(0, 500, 4) << 120. << 4 << true;
        QTest::newRow("steady, not whole") << steady(1000, 469, 8) << 60000. / 469 << 8 << true;
        QTest::newRow("one early tap") << QList<qint64>{0, 500, 1000, 1350, 2000, 2500} << 120. << 6 << true;
        QTest::newRow("one late tap") << QList<qint64>{0, 500, 1000, 1650, 2000, 2500} << 120. << 6 << true;
        QTest::newRow("a beat left out") << QList<qint64>{0, 500, 1000, 2000, 2500, 3000} << 120. << 6 << true;
        QTest::newRow("too few taps") << steady(0, 500, 3) << 120. << 3 << false;
        QTest::newRow("one tap") << QList<qint64>{7} << 0. << 1 << false;
        QTest::newRow("none") << QList<qint64>() << 0. << 0 << false;
        QTest::newRow("a pause starts over") << (steady(0, 600, 6) + steady(3000 + 2000, 500, 2)) << 120. << 2 << false;
        QTest::newRow("just under the pause") << steady(0, 1999, 4) << 60000. / 1999 << 4 << true;
        QTest::newRow("a clock going back starts over") << QList<qint64>{0, 500, 1000, 400, 900} << 120. << 2 << false;
        // The latest taps decide: a user who was off the tempo and found it.
        QTest::newRow("early taps forgotten") << (steady(0, 600, 10) + steady(5900, 500, 16)) << 120. << 16 << true;
    }
    void tempoOfTheTaps()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(double, tempo);
        QFETCH(int, taps);
        QFETCH(bool, ready);
        TapTempo tapping;
        for (qint64 time : times)
            tapping.tap(time);
        // Tempos like 60000 / 469 are compared within 1e-9 rather than exactly, and the actual
        // tempo is printed on failure.
        QVERIFY2(qAbs(tapping.tempo() - tempo) < 1e-9, qPrintable(QString::number(tapping.tempo())));
        QCOMPARE(tapping.taps(), taps);
        QCOMPARE(tapping.ready(), ready);
        tapping.clear();
        QCOMPARE(tapping.taps(), 0);
        QCOMPARE(tapping.tempo(), 0.);
    }
};

VELMORA_TEST_MAIN(TestTapTempo)
#include "tst_taptempo.moc"
