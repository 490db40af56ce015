#pragma once

// Waiting for a posted change in a GoogleTest test.
//
// Qt's own QTRY_* and QVERIFY/QCOMPARE macros report a failure to QTest's log,
// which a GoogleTest run never reads, and then return from the test function:
// a failing check ends the test as passed. They are replaced here by macros
// that fail the test with the expression, and made errors once this header is
// in (scripts/check-layers finds them in the files that don't include it).

#include <QTest>

#include <gtest/gtest.h>

// Runs the events (deferred deletes included) until `condition` holds; fails
// the test and returns from it when `timeoutMs` passes first.
#define ASSERT_EVENTUALLY(condition, timeoutMs)                                                      \
    ASSERT_TRUE(QTest::qWaitFor([&]() -> bool { return bool(condition); }, (timeoutMs)))            \
        << "still false after " << (timeoutMs) << " ms: " #condition

// Waits until `actual == expected`, then compares them once more so that a
// failure prints both values.
#define ASSERT_EVENTUALLY_EQ(actual, expected, timeoutMs)                                            \
    do {                                                                                             \
        (void)QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, (timeoutMs));        \
        ASSERT_EQ(actual, expected) << "after " << (timeoutMs) << " ms: " #actual " == " #expected;  \
    } while (false)

// The same without ending the test: for a wait inside a window's modal run,
// which would otherwise be left open with nothing to close it.
#define EXPECT_EVENTUALLY(condition, timeoutMs)                                                      \
    EXPECT_TRUE(QTest::qWaitFor([&]() -> bool { return bool(condition); }, (timeoutMs)))            \
        << "still false after " << (timeoutMs) << " ms: " #condition

#define MG_QTEST_CHECK_UNDER_GTEST(name)                                                             \
    static_assert(false, #name " reports nothing under GoogleTest: use ASSERT_EVENTUALLY, "          \
                               "ASSERT_EVENTUALLY_EQ or ASSERT_TRUE")

#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#undef QFAIL
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#undef QTRY_COMPARE_EQ_WITH_TIMEOUT
#undef QTRY_COMPARE_NE_WITH_TIMEOUT
#undef QTRY_COMPARE_LT_WITH_TIMEOUT
#undef QTRY_COMPARE_LE_WITH_TIMEOUT
#undef QTRY_COMPARE_GT_WITH_TIMEOUT
#undef QTRY_COMPARE_GE_WITH_TIMEOUT
#define QVERIFY(...) MG_QTEST_CHECK_UNDER_GTEST(QVERIFY)
#define QVERIFY2(...) MG_QTEST_CHECK_UNDER_GTEST(QVERIFY2)
#define QCOMPARE(...) MG_QTEST_CHECK_UNDER_GTEST(QCOMPARE)
#define QFAIL(...) MG_QTEST_CHECK_UNDER_GTEST(QFAIL)
#define QTRY_VERIFY(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_VERIFY)
#define QTRY_VERIFY2(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_VERIFY2)
#define QTRY_COMPARE(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE)
#define QTRY_VERIFY_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_VERIFY_WITH_TIMEOUT)
#define QTRY_VERIFY2_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_VERIFY2_WITH_TIMEOUT)
#define QTRY_COMPARE_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_WITH_TIMEOUT)
#define QTRY_COMPARE_EQ(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_EQ)
#define QTRY_COMPARE_NE(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_NE)
#define QTRY_COMPARE_LT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_LT)
#define QTRY_COMPARE_LE(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_LE)
#define QTRY_COMPARE_GT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_GT)
#define QTRY_COMPARE_GE(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_GE)
#define QTRY_COMPARE_EQ_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_EQ_WITH_TIMEOUT)
#define QTRY_COMPARE_NE_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_NE_WITH_TIMEOUT)
#define QTRY_COMPARE_LT_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_LT_WITH_TIMEOUT)
#define QTRY_COMPARE_LE_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_LE_WITH_TIMEOUT)
#define QTRY_COMPARE_GT_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_GT_WITH_TIMEOUT)
#define QTRY_COMPARE_GE_WITH_TIMEOUT(...) MG_QTEST_CHECK_UNDER_GTEST(QTRY_COMPARE_GE_WITH_TIMEOUT)
