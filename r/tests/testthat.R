library(testthat)
library(kestal)

test_check("kestal")
