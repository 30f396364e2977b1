#pragma once

#include <gtest/gtest.h>

#include <string>

namespace ruvo::testing_support {

// Names each row of a parameterised table after its `name` field.
struct CaseName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const
    {
        return std::string(row.param.name);
    }
};

}  // namespace ruvo::testing_support
