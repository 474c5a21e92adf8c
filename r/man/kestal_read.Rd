\name{kestal_read}
\alias{kestal_read}
\title{Read the results of a finished run}
\description{
The \code{kestal_fit} object of a run made elsewhere (the command line, an
earlier session): the CSV results of \code{dir}, its member table and
\file{run.json} where they exist. Files the run did not write are
\code{NULL}.
}
\usage{
kestal_read(dir)
}
\arguments{
\item{dir}{the directory of the run.}
}
\value{
A \code{kestal_fit} (see \code{\link{kestal_fit}}); \code{console} is
\code{NULL}, \code{status} and \code{elapsed} come from \file{run.json}
(\code{NA} without it).
}
\examples{
\dontrun{
fit <- kestal_read("run/mine")
}
}
