/*
 * Runs read_filter_param on small parameter files and checks its return code, the fields it leaves
 * and the text it logs. A read resets the block, except for a division preset of type 2, applies
 * the key lines and derives nstep as end_step - start_step + 1. It returns 0 on success and 255 on
 * failure, and even a failed read changes the block. The log text is compared whole, so the order
 * and spacing of the records matter as much as their values.
 */
#include "filter/param/FilterParam.h"

#include "tests/filter/FilterLogFixture.h"

#include <functional>

namespace
{

using glim::filter::FilterParam;
using glim::filter::read_filter_param;

class ReadFilterParamTest : public FilterLogFixture
{
protected:
    // The block belongs to the caller and is not renewed here, so a test can preset fields before
    // a read or pass the same block through several reads.
    int32_t read( const std::string& text, FilterParam& param )
    {
        return read_filter_param( this->write( "param.txt", text ), param );
    }

    // The parameter records a read writes for the block it leaves.
    static std::string ParameterRecords( const FilterParam& p )
    {
        auto n = []( int64_t v ) { return std::to_string( v ); };
        // The text is built from the block's current fields, so the caller must pass the values as
        // they were when logged. The struct_grid record is left out because the layer limit
        // message can come before it; tests append that record themselves.
        return " NEW:param->input_format     : " + n( p.input_format ) + "\n param->in_dir     : " + p.in_dir +
               "\n param->in_prefix  : " + p.in_prefix + "\n param->in_suffix  : " + p.in_suffix +
               "\n param->out_dir    : " + p.out_dir + "\n param->out_prefix : " + p.out_prefix +
               "\n param->out_suffix : " + p.out_suffix + "\n param->tmp_dir    : " + p.tmp_dir +
               "\n param->format     : " + p.format + "\n param->start_step : " + n( p.start_step ) +
               "\n param->end_step   : " + n( p.end_step ) + "\n param->n_layer    : " + n( p.n_layer ) +
               "\n param->elem_ave   : " + n( p.elem_ave ) + "\n param->file_type  : " + n( p.file_type ) +
               "\n param->out_num    : " + n( p.out_num ) + "\n param->field_file : " + p.field_file +
               "\n param->ucd_inp    : " + p.ucd_inp + "\n param->geom_file  : " + p.geom_file +
               "\n param->avsucd     : " + n( p.avsucd ) + "\n param->mpi_div          : " + n( p.mpi_div ) +
               "\n param->mpi_volume_div   : " + n( p.mpi_volume_div ) +
               "\n param->mpi_step_div     : " + n( p.mpi_step_div ) +
               "\n param->mult_element_type: " + n( p.mult_element_type ) +
               "\n param->temp_delete      : " + n( p.temp_delete ) +
               "\n param->blocksize        : " + n( p.blocksize ) +
               "\n param->division_type          : " + n( p.division_type ) +
               "\n param->n_division   : " + n( p.n_division ) + "\n";
    }
};

TEST_F( ReadFilterParamTest, AnEmptyFileGivesTheResetValues )
{
    FilterParam param;
    // These two values differ from the reset values, so a read that merely kept the old block
    // would fail below.
    param.start_step = 9;
    param.in_dir = "/elsewhere";
    ASSERT_EQ( this->read( "", param ), 0 );
    EXPECT_EQ( param.in_dir, "." );
    EXPECT_EQ( param.out_dir, "." );
    EXPECT_EQ( param.tmp_dir, "." );
    EXPECT_EQ( param.format, "%05d" );
    EXPECT_EQ( param.start_step, 0 );
    // Both ends of the step range count, so steps 0 to 0 make one step.
    EXPECT_EQ( param.nstep, 1 );
    EXPECT_EQ( param.struct_grid, 0 );
    EXPECT_EQ( param.input_format, 0 );
    EXPECT_EQ( param.component, -1 );
    EXPECT_EQ( param.temp_delete, 1 );
    EXPECT_EQ( param.blocksize, 1024000 );
    // A newly constructed block holds -1 here; a read without a preset of 2 turns it into 1.
    EXPECT_EQ( param.division_type, 1 );
    EXPECT_EQ( param.n_division, 0 );
    EXPECT_EQ( param.param_path, this->path( "param.txt" ) );
    EXPECT_EQ( this->infoLog(), ParameterRecords( param ) + " param->struct_grid      : 0\n" );
    EXPECT_EQ( this->errorLog(), "" );
}

// One file of lines per case and what the block must hold afterwards.
TEST_F( ReadFilterParamTest, KeyLinesSetTheirFields )
{
    // Some results are not the text after the equals sign. Steps 3 to 5 give nstep 3, and -4 to 0
    // give 5. An out_prefix loses one trailing dot and an out_suffix one leading dot, so "case.."
    // becomes "case." and "..dat" becomes ".dat". Blanks inside a value are dropped, turning "b c"
    // into "bc", while a tab stays. An n_layer of 12 is cut to 8. An empty in_dir or out_dir falls
    // back to ".", but an empty format stays empty.
    const struct
    {
        const char* text;
        std::function<void( const FilterParam& )> check;
    } cases[] = {
        { "start_step = 3\nend_step=5\n", []( const FilterParam& p ) { EXPECT_EQ( p.start_step, 3 ); EXPECT_EQ( p.nstep, 3 ); } },
        { "in_prefix = run_\nin_suffix=a\tb\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_prefix, "run_" ); EXPECT_EQ( p.in_suffix, "a\tb" ); } },
        { "out_prefix=case.\nout_suffix=.dat", []( const FilterParam& p ) { EXPECT_EQ( p.out_prefix, "case" ); EXPECT_EQ( p.out_suffix, "dat" ); } },
        { "out_prefix=case..\nout_suffix=..dat\n", []( const FilterParam& p ) { EXPECT_EQ( p.out_prefix, "case." ); EXPECT_EQ( p.out_suffix, ".dat" ); } },
        { "vtk_in_prefix=a\nvtk_in_suffix=vtk\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_prefix, "a" ); EXPECT_EQ( p.in_suffix, "vtk" ); EXPECT_EQ( p.input_format, 5 ); } },
        { "in_prefix=a\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_prefix, "a" ); EXPECT_EQ( p.input_format, 0 ); } },
        { "field_file=x.fld\n", []( const FilterParam& p ) { EXPECT_EQ( p.field_file, "x.fld" ); EXPECT_EQ( p.struct_grid, 1 ); } },
        { "geom_file=x.grd\n", []( const FilterParam& p ) { EXPECT_EQ( p.geom_file, "x.grd" ); EXPECT_EQ( p.struct_grid, 1 ); } },
        { "vtk_file=x.vtk\n", []( const FilterParam& p ) { EXPECT_EQ( p.field_file, "x.vtk" ); EXPECT_EQ( p.struct_grid, 0 ); EXPECT_EQ( p.input_format, 5 ); } },
        { "stl_ascii_file=x.stl\n", []( const FilterParam& p ) { EXPECT_EQ( p.geom_file, "x.stl" ); EXPECT_EQ( p.struct_grid, 0 ); EXPECT_EQ( p.input_format, 2 ); } },
        { "stl_bin_file=x.stl\n", []( const FilterParam& p ) { EXPECT_EQ( p.geom_file, "x.stl" ); EXPECT_EQ( p.input_format, 3 ); } },
        { "plot3d_config_file=c.conf\n", []( const FilterParam& p ) { EXPECT_EQ( p.plot3d_config_file, "c.conf" ); EXPECT_EQ( p.input_format, 4 ); } },
        { "in_dir=\nout_dir=\nformat=\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_dir, "." ); EXPECT_EQ( p.out_dir, "." ); EXPECT_EQ( p.format, "" ); } },
        { "out_dir=/out\n", []( const FilterParam& p ) { EXPECT_EQ( p.out_dir, "/out" ); EXPECT_EQ( p.tmp_dir, "/out" ); } },
        // A value never picks the key: "format1" is part of the directory.
        { "in_dir=/data/format1\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_dir, "/data/format1" ); EXPECT_EQ( p.format, "%05d" ); } },
        { "out_dir=/data/in_prefix\n", []( const FilterParam& p ) { EXPECT_EQ( p.out_dir, "/data/in_prefix" ); EXPECT_EQ( p.in_prefix, "" ); } },
        // Keys with extra characters around the known key still match.
        { "my_in_dir_1 =/d\n\tstart_step\t=2\nend_step=2\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_dir, "/d" ); EXPECT_EQ( p.start_step, 2 ); } },
        { "#in_dir=/x\n   in_prefix=p\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_dir, "." ); EXPECT_EQ( p.in_prefix, "p" ); } },
        { "in_dir /x\nformat\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_dir, "." ); EXPECT_EQ( p.format, "%05d" ); } },
        { "in_prefix=a\r\nin_suffix=b c\r\n", []( const FilterParam& p ) { EXPECT_EQ( p.in_prefix, "a" ); EXPECT_EQ( p.in_suffix, "bc" ); } },
        { "n_layer=12\n", []( const FilterParam& p ) { EXPECT_EQ( p.n_layer, 8 ); EXPECT_EQ( p.n_layer_given, 1 ); } },
        { "layer_number=0\n", []( const FilterParam& p ) { EXPECT_EQ( p.n_layer, 0 ); EXPECT_EQ( p.n_layer_given, 1 ); } },
        { "element_average=5\nfile_number=2\n", []( const FilterParam& p ) { EXPECT_EQ( p.elem_ave, 5 ); EXPECT_EQ( p.out_num, 2 ); } },
        { "ave_element=6\noutput_number=3\n", []( const FilterParam& p ) { EXPECT_EQ( p.elem_ave, 6 ); EXPECT_EQ( p.out_num, 3 ); } },
        { "file_type=1\noutput_type=2\nmpi_div=4\n", []( const FilterParam& p ) { EXPECT_EQ( p.file_type, 0 ); EXPECT_EQ( p.mpi_div, 2 ); } },
        { "component=2\nnodesearch=1\nheadfoot=1\navsucd=1\n", []( const FilterParam& p ) {
             // These four keys are stored as given, unlike file_type and mpi_div in the case
             // before, which end up as 0 and 2 whatever the lines say.
             EXPECT_EQ( p.component, 2 ); EXPECT_EQ( p.nodesearch, 1 ); EXPECT_EQ( p.headfoot, 1 ); EXPECT_EQ( p.avsucd, 1 ); } },
        { "multi_element_type=1\ntemp_delete=0\nblocksize=4096\nucd_inp=list.inp\n", []( const FilterParam& p ) {
             // The values for temp_delete and blocksize differ from their reset values, 1 and
             // 1024000, so an ignored line would show.
             EXPECT_EQ( p.mult_element_type, 1 ); EXPECT_EQ( p.temp_delete, 0 ); EXPECT_EQ( p.blocksize, 4096 ); EXPECT_EQ( p.ucd_inp, "list.inp" ); } },
        // Numbers: leading blanks and a sign, digits up to the first other character, 0 without digits.
        { "start_step=  -4x\nend_step=abc\n", []( const FilterParam& p ) { EXPECT_EQ( p.start_step, -4 ); EXPECT_EQ( p.end_step, 0 ); EXPECT_EQ( p.nstep, 5 ); } },
        { "avsucd=257\nend_step=99999999999\n", []( const FilterParam& p ) { EXPECT_EQ( p.avsucd, 1 ); EXPECT_EQ( p.end_step, 99999999999LL ); } },
        { "end_step=99999999999999999999999\n", []( const FilterParam& p ) { EXPECT_EQ( p.end_step, INT64_MAX ); } },
    };
    for ( const auto& c : cases )
    {
        // A new block for each case keeps the fields of one case from reaching the next.
        FilterParam param;
        ASSERT_EQ( this->read( c.text, param ), 0 ) << c.text;
        // The checks run inside a lambda that does not know its case, so the trace adds the file
        // text to their failure messages until the pass ends.
        SCOPED_TRACE( c.text );
        c.check( param );
    }
}

TEST_F( ReadFilterParamTest, ParameterRecordsFollowInOrderWithTheLimitAfterTheLayerLine )
{
    FilterParam param;
    ASSERT_EQ( this->read( "in_dir=/in\nstart_step=2\nend_step=4\nn_layer=12\nmpi_step_div=3\nfield_file=f.fld\n", param ), 0 );
    // The log shows n_layer as it was read, while the block already holds the limited value. The
    // copy therefore gets 12 back before the expected text is built from it; the block itself ends
    // with 8.
    FilterParam shown = param;
    shown.n_layer = 12;
    // The message about the ignored key comes while the lines are being read, so it stands ahead
    // of the parameter records. The limit message follows them, and struct_grid, set to 1 by
    // field_file, closes the log.
    EXPECT_EQ( this->infoLog(), " paramter (mpi_step_div) is ignored.\n" + ParameterRecords( shown ) +
                                    " The value of specified n_layer exceeded the limit value.\n"
                                    " param->struct_grid      : 1\n" );
}

TEST_F( ReadFilterParamTest, DivisionLinesCountOnlyAfterAPresetOfTwo )
{
    const struct
    {
        // The presets go into the block before the read. With -1 or 1 the read ends at type 1 and
        // count 0, whatever the lines say. With 2 the order of the lines matters: n_division=4
        // counts while the type is still 2, but once division_type=8 has been read it is ignored
        // and the preset count 5 stays.
        int32_t preset_type;
        int32_t preset_count;
        const char* text;
        int32_t type;
        int32_t count;
    } cases[] = {
        { -1, 0, "division_type=8\nn_division=4\n", 1, 0 },
        { 1, 0, "division_type=8\nn_division=4\n", 1, 0 },
        { 2, 5, "n_division=4\ndivision_type=8\n", 8, 4 },
        { 2, 5, "division_type=8\nn_division=4\n", 8, 5 },
    };
    for ( const auto& c : cases )
    {
        // The presets must sit in a new block, because the type left by one case would decide how
        // the next is read.
        FilterParam param;
        param.division_type = c.preset_type;
        param.n_division = c.preset_count;
        ASSERT_EQ( this->read( c.text, param ), 0 );
        EXPECT_EQ( param.division_type, c.type ) << c.preset_type << " " << c.text;
        EXPECT_EQ( param.n_division, c.count ) << c.preset_type << " " << c.text;
    }
}

TEST_F( ReadFilterParamTest, AStepRangeTheWrongWayRoundFails )
{
    FilterParam param;
    EXPECT_EQ( this->read( "start_step=5\nend_step=4\nin_dir=/kept\n", param ), 255 );
    // Steps 5 to 4 give 4 - 5 + 1 = 0, and a range without a step is an error.
    EXPECT_EQ( param.nstep, 0 );
    // The in_dir line comes after the bad range and still takes effect, so the range is judged
    // after the lines are read and the fields are not rolled back.
    EXPECT_EQ( param.in_dir, "/kept" );
    EXPECT_EQ( this->errorLog(), " The laege and small relation is wrong.\n" );

    // Extreme steps saturate instead of overflowing.
    EXPECT_EQ( this->read( "start_step=9223372036854775807\nend_step=-9223372036854775808\n", param ), 255 );
    // The true count lies far below the int64_t range, and plain signed arithmetic would be
    // undefined there. The result stops at the lowest value, which is still not positive, so the
    // read fails as it should.
    EXPECT_EQ( param.nstep, INT64_MIN );
}

TEST_F( ReadFilterParamTest, AFileThatCannotBeReadFailsWithAMessageOnStandardOutputOnly )
{
    for ( const std::string& path : { this->path( "missing.txt" ), m_dir } )
    {
        FilterParam param;
        // A value other than the reset one shows whether the block is reset even when no line can
        // be read.
        param.in_dir = "/before";
        ::testing::internal::CaptureStdout();
        // An ASSERT here would leave the test while standard output is still being captured;
        // EXPECT lets the next line end the capture, which the following pass needs before it can
        // start its own.
        EXPECT_EQ( read_filter_param( path, param ), 255 );
        EXPECT_EQ( ::testing::internal::GetCapturedStdout(), "can not open " + path + " .\n" );
        EXPECT_EQ( param.in_dir, "." );
        // The path is recorded only by a read that gets the file, so a failed one leaves it empty.
        EXPECT_EQ( param.param_path, "" );
    }
    // Neither file may exist after both failures, so the message has reached standard output
    // alone.
    EXPECT_FALSE( std::filesystem::exists( this->path( "info.0000" ) ) );
    EXPECT_FALSE( std::filesystem::exists( this->path( "error.0000" ) ) );
}

// The format builds file names and is never used as a printf format: only step-number formats pass.
TEST_F( ReadFilterParamTest, AFormatThatIsNotAStepNumberFormatFails )
{
    FilterParam param;
    // Given to printf, this text would make it fetch arguments that nobody passed, and %n would
    // even write through one of them.
    EXPECT_EQ( this->read( "format=%s%s%n\n", param ), 255 );
    EXPECT_EQ( this->errorLog(), " The step number format (%s%s%n) is not accepted.\n" );
    // The same block is used again after the failure, so a refused format must not affect the next
    // read. Text around the number is accepted.
    EXPECT_EQ( this->read( "format=run%04d.dat\nin_dir=/in\nin_prefix=p_\nin_suffix=.bin\n", param ), 0 );
    // The name is in_dir, a slash, in_prefix, the formatted step and in_suffix. Step 7 through
    // run%04d.dat gives run0007.dat, and the suffix keeps its dot, unlike out_suffix.
    EXPECT_EQ( param.stepFileName( 7 ), std::optional<std::string>( "/in/p_run0007.dat.bin" ) );
    // Setting the field directly bypasses the check made by a read, so stepFileName has to refuse
    // the format itself; it does so with an empty optional.
    param.format = "%x";
    EXPECT_FALSE( param.stepFileName( 7 ) );
}

TEST_F( ReadFilterParamTest, TheBlockIsReReadFromItsOwnPath )
{
    FilterParam param;
    ASSERT_EQ( this->read( "in_dir=/in\nend_step=3\n", param ), 0 );
    // The path passed in is a field of the block that the read resets. The read must hold on to it
    // across the reset, or it would find no file and return 255.
    ASSERT_EQ( read_filter_param( param.param_path, param ), 0 );
    EXPECT_EQ( param.param_path, this->path( "param.txt" ) );
    EXPECT_EQ( param.in_dir, "/in" );
    // Steps 0 to 3 make four, the same as after the first read, so reading again adds nothing up.
    EXPECT_EQ( param.nstep, 4 );
}

TEST_F( ReadFilterParamTest, LongValuesAndLongLinesAreKeptWhole )
{
    const std::string directory = "/" + std::string( 700, 'd' );
    // The key text starts after 601 characters of comment. A reader that cut lines into shorter
    // pieces could take the tail for a line of its own and set in_prefix to "wrong".
    const std::string comment = "#" + std::string( 600, 'c' ) + "in_prefix=wrong\n";
    FilterParam param;
    // The directory has 701 characters and must come back uncut. The last line has no newline and
    // must still be read.
    ASSERT_EQ( this->read( comment + "in_dir=" + directory + "\nend_step=1", param ), 0 );
    EXPECT_EQ( param.in_dir, directory );
    EXPECT_EQ( param.in_prefix, "" );
    EXPECT_EQ( param.end_step, 1 );
}

TEST_F( ReadFilterParamTest, TheParameterLogsOfTwoReadsFollowEachOther )
{
    FilterParam param;
    ASSERT_EQ( this->read( "", param ), 0 );
    // The second read must add to the info log and not start it anew.
    ASSERT_EQ( this->read( "", param ), 0 );
    // Both files are empty, so both reads leave the same values, and the final block can supply
    // the expected text for each.
    const std::string one = ParameterRecords( param ) + " param->struct_grid      : 0\n";
    EXPECT_EQ( this->infoLog(), one + one );
}

} // end of namespace
