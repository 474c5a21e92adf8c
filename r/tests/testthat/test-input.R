test_that("vote codes are mapped through a rollcall object's codes", {
  # Codes of another coding: 1 yea, 0 nay, 9 not in the legislature, NA missing.
  v <- matrix(c(1, 0, 9, NA, 1, 0), 2)
  codes <- list(yea = 1, nay = 0, notInLegis = 9, missing = NA)
  expect_equal(kestal:::cast_codes(v, codes), matrix(c(1L, 6L, 0L, 9L, 1L, 6L), 2))
  # pscl's own coding is the program's: every code kept as it is.
  p <- matrix(c(0:9, 2), 1)
  pscl_codes <- list(yea = 1:3, nay = 4:6, missing = 7:9, notInLegis = 0)
  expect_equal(kestal:::cast_codes(p, pscl_codes), matrix(c(0:9, 2L), 1))
  expect_error(kestal:::cast_codes(matrix(c(1, 5), 1), codes), "vote code 5 is in none")
  expect_error(kestal:::cast_codes(matrix(c(1, 12), 1), NULL), "vote code 12")
})

test_that("vote columns are numbered when their names would collide", {
  cases <- list(
    list(names = c("1-1", "1-2", "2-1"), want = c("V1", "V2", "V3")),  # pscl: 1 again
    list(names = c("yes", "V2", "V3"), want = c("V1", "V2", "V3")),    # a name without a number
    list(names = c("V3", "rc7", "12"), want = c("V3", "rc7", "12")))   # numbers of their own
  for (case in cases) {
    x <- data.frame(congress = 1L, icpsr = 1L, name = "A", matrix(1L, 1, 3))
    names(x)[4:6] <- case$names
    got <- kestal:::number_vote_columns(x, quiet = TRUE)
    expect_equal(names(got), c("congress", "icpsr", "name", case$want), info = case$names[1])
  }
})

test_that("tables are written without row names, whole numbers as integers, in UTF-8", {
  x <- data.frame(icpsr = c(100000, 99, NA), name = c("O'BRIEN, \"Pat\"", "M\u00fcller", NA),
                  row.names = c("a", "b", "c"))
  want <- c("\"icpsr\",\"name\"", "100000,\"O'BRIEN, \"\"Pat\"\"\"", "99,\"M\u00fcller\"", "NA,NA")
  # Also where the locale's encoding cannot hold the name.
  old <- Sys.getlocale("LC_CTYPE")
  on.exit(Sys.setlocale("LC_CTYPE", old))
  for (locale in c(old, "C")) {
    Sys.setlocale("LC_CTYPE", locale)
    f <- kestal:::write_table(kestal:::clean_table(x, "members"), tempfile(fileext = ".csv"))
    expect_equal(readLines(f, encoding = "UTF-8"), want, info = locale)
  }
})
