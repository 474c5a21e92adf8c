# The examples of the README's section "From R", run as they stand.

test_that("the README's R example runs, converges and separates the parties", {
  skip_without_converge()
  skip_if_not_installed("pscl")
  code <- readme_snippet("r-s109")
  env <- new.env()
  pdf(NULL)
  on.exit(dev.off(), add = TRUE)
  capture.output(invisible(capture.output(eval(parse(text = code), envir = env))), type = "message")
  leg <- env$fit$legislators
  expect_s3_class(env$fit, "kestal_fit")
  expect_true(env$fit$run$converged)
  expect_lt(stats::median(leg$dim1[leg$party == 100]) * stats::median(leg$dim1[leg$party == 200]), 0)
})

test_that("the README's R example on the shipped tables runs and converges", {
  skip_without_converge()
  ex <- example_tables()
  code <- readme_snippet("r-tables")
  old <- setwd(dirname(dirname(ex)))  # the top of the source tree
  on.exit(setwd(old), add = TRUE)
  env <- new.env()
  pdf(NULL)
  on.exit(dev.off(), add = TRUE)
  capture.output(invisible(capture.output(eval(parse(text = code), envir = env))), type = "message")
  expect_s3_class(env$fit, "kestal_fit")
  expect_true(env$fit$run$converged)
  expect_s3_class(env$err, "kestal_error")
})
