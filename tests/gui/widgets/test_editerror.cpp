// The sink a grid model hands a refused edit to: the Error goes on whole, place included, and the
// edit is refused whether or not a window listens.

#include "widgets/editerror.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kalviren;

TEST(EditErrorSink, HandsTheWholeErrorOnAndRefusesTheEditWithOrWithoutASink) {
    gui::EditErrorSink sink;
    EXPECT_FALSE(sink.refuse(makeError("nessuno ascolta"))) << "no sink set: still refused";

    std::vector<Error> shown;
    sink.set([&](const Error& e) { shown.push_back(e); });
    EXPECT_FALSE(sink.refuse(makeError("Il Titolo ha già un Valore alla Data 05/01/2024 !!!", "Valori")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Il Titolo ha già un Valore alla Data 05/01/2024 !!!");
    EXPECT_EQ(shown[0].where, "Valori");
}
